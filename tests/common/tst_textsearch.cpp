// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/textsearch.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using Matches = QVector<TextMatch>;
// Registered so that the Matches columns of the data tables below can be stored and fetched.
Q_DECLARE_METATYPE(TextMatch)

namespace QTest {
// Makes a failed comparison print a match as position and length, {16, 2} as "16+2"; QTest frees
// the returned string with delete[], which fits the new[] allocation qstrdup makes.
template <> char *toString(const TextMatch &m)
{
    return qstrdup(QByteArray::number(m.position) + '+' + QByteArray::number(m.length));
}
} // namespace QTest

class TestTextSearch : public QObject
{
    Q_OBJECT
private slots:
    void findAll_data();
    void findAll();
    void badExpression_data();
    void badExpression();
    void documentPositions();
    void firstFrom_data();
    void firstFrom();
    void step_data();
    void step();
};

// Each row gives the text, the pattern, the case and expression switches, and the expected matches
// as {position, length} pairs.
void TestTextSearch::findAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<Matches>("expected");

    // Counting from 0, "OK", "ok" and "Ok" start at 0, 3 and 6; the newline is at 8, and "oK"
    // follows "error: " at 16.
    const QString log = QStringLiteral("OK ok Ok\nerror: oK");
    QTest::newRow("plain, any case") << log << "ok" << false << false
                                     << Matches{{0, 2}, {3, 2}, {6, 2}, {16, 2}};
    QTest::newRow("plain, match case") << log << "ok" << true << false << Matches{{3, 2}};
    QTest::newRow("plain, none") << log << "fail" << false << false << Matches{};
    QTest::newRow("plain, empty pattern") << log << "" << false << false << Matches{};
    QTest::newRow("plain, empty text") << ""
                                       << "ok" << false << false << Matches{};
    // The next match is looked for where the last one ended.
    QTest::newRow("plain, overlapping") << "aaaaa"
                                        << "aa" << false << false << Matches{{0, 2}, {2, 2}};
    // As an expression the result is the same: "aa" at 0, then the search resumes at 2 and finds
    // "aa" there; the single "a" left at 4 is not a match.
    QTest::newRow("regex, overlapping") << "aaaaa"
                                        << "aa" << false << true << Matches{{0, 2}, {2, 2}};
    // The "abc" at 4 is skipped because the dot must match a dot.
    QTest::newRow("plain, regex characters are literal")
        << "a.c abc a.c"
        << "a.c" << false << false << Matches{{0, 3}, {8, 3}};
    QTest::newRow("regex, dot") << "a.c abc"
                                << "a.c" << false << true << Matches{{0, 3}, {4, 3}};
    QTest::newRow("regex, any case") << "Temp=21 TEMP=22"
                                     << "temp=\\d+" << false << true << Matches{{0, 7}, {8, 7}};
    QTest::newRow("regex, match case") << "Temp=21 TEMP=22"
                                       << "TEMP=\\d+" << true << true << Matches{{8, 7}};
    // Empty matches are not counted and never stop the search.
    QTest::newRow("regex, only empty matches") << "abc\ndef"
                                               << "x*" << false << true << Matches{};
    // "a*" also matches empty at 0, 3 and 4; only "aa" at 1, two characters long, is counted.
    QTest::newRow("regex, empty and longer matches") << "baab"
                                                     << "a*" << false << true << Matches{{1, 2}};
    // A lookahead alone can only match empty, so nothing is counted.
    QTest::newRow("regex, lookahead") << "abc"
                                      << "(?=b)" << false << true << Matches{};
    // ^ and $ hold at every line; . does not cross a line break.
    QTest::newRow("regex, line anchors") << "ab\nab\nxab"
                                         << "^ab$" << false << true << Matches{{0, 2}, {3, 2}};
    // The line break at 1 is not matched by the dot.
    QTest::newRow("regex, dot stops at a line break") << "a\nb"
                                                      << "a.b" << false << true << Matches{};
    // An explicit \n in the pattern matches the break, giving one three-character match.
    QTest::newRow("regex, across a line break") << "a\nb"
                                                << "a\\nb" << false << true << Matches{{0, 3}};
    // Positions count UTF-16 units: 温度 at 0, then "=21 Wen" takes 7 units, so the second 温度 is at
    // 9.
    QTest::newRow("plain, Chinese any case") << QStringLiteral("温度=21 Wen温度") << QStringLiteral("温度")
                                             << false << false << Matches{{0, 2}, {9, 2}};
    // Each emoji takes two UTF-16 units: x at 0, emoji at 1 and 2, y at 3, emoji at 4 and 5.
    QTest::newRow("regex, character outside the BMP")
        << QStringLiteral("x\U0001F600y\U0001F600") << "\\x{1F600}" << false << true
        << Matches{{1, 2}, {4, 2}};
}

void TestTextSearch::findAll()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, regex);
    QFETCH(Matches, expected);

    const TextSearch search(pattern, matchCase, regex);
    QVERIFY(search.isValid());
    // An empty pattern is reported as empty and, as the empty-pattern row shows, finds nothing.
    QCOMPARE(search.isEmpty(), pattern.isEmpty());
    QCOMPARE(search.findAll(text), expected);
}

void TestTextSearch::badExpression_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("offset");
    // The pattern "temp=(\d+" is 9 characters, so the unclosed group is reported at its end;
    // "ab[c" likewise at 4.
    QTest::newRow("unclosed group") << "temp=(\\d+" << 9;
    QTest::newRow("nothing to repeat") << "*x" << 0;
    QTest::newRow("unclosed class") << "ab[c" << 4;
}

void TestTextSearch::badExpression()
{
    QFETCH(QString, pattern);
    QFETCH(int, offset);

    const TextSearch bad(pattern, false, true);
    QVERIFY(!bad.isValid());
    QVERIFY(!bad.errorString().isEmpty());
    QCOMPARE(bad.errorOffset(), offset);
    // An invalid search finds nothing, even in text holding its own pattern and words it was meant
    // to match.
    QCOMPARE(bad.findAll(pattern + QStringLiteral(" temp=12 ab[c")), Matches{});

    // The same text looked for literally is fine.
    const TextSearch literal(pattern, false, false);
    QVERIFY(literal.isValid());
    // A valid search reports -1 as its error offset.
    QCOMPARE(literal.errorOffset(), -1);
    // Looked for literally, the pattern is found whole after the two-character prefix.
    QCOMPARE(literal.findAll(QStringLiteral("> ") + pattern), (Matches{{2, int(pattern.size())}}));
}

// Matches in a document are at document positions, which select the text found, also after
// paragraphs, line breaks inside a paragraph and non-breaking spaces.
void TestTextSearch::documentPositions()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    // The &nbsp; and the <br> put characters other than a plain space and a paragraph break into
    // the document, which the positions must still account for.
    c.insertHtml(QStringLiteral("<p>first&nbsp;ok</p><p>second<br>ok third</p>"));
    c.insertBlock();
    c.insertText(QStringLiteral("温度 ok"));

    const Matches found = TextSearch(QStringLiteral("ok"), false, false).findAll(&doc);
    QCOMPARE(found.size(), 3);
    for (const TextMatch &m : found) {
        QTextCursor s(&doc);
        // Selecting from each match's position to its end must read back exactly the text found.
        s.setPosition(m.position);
        s.setPosition(m.end(), QTextCursor::KeepAnchor);
        QCOMPARE(s.selectedText(), QStringLiteral("ok"));
    }
    // A plain space in the pattern matches the non-breaking space, so "first ok" is found at 0
    // with length 8.
    const Matches space = TextSearch(QStringLiteral("first ok"), false, false).findAll(&doc);
    QCOMPARE(space, (Matches{{0, 8}}));
}

void TestTextSearch::firstFrom_data()
{
    QTest::addColumn<Matches>("matches");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    // Three matches starting at 2, 10 and 20.
    const Matches three{{2, 2}, {10, 3}, {20, 1}};
    QTest::newRow("before all") << three << 0 << 0;
    QTest::newRow("at a match") << three << 10 << 1;
    // Position 11 lies inside the match at 10, which starts before it, so the next match (index 2)
    // is chosen.
    QTest::newRow("inside a match") << three << 11 << 2;
    // Past the last start the choice wraps to the first match; an empty list gives -1.
    QTest::newRow("after all wraps") << three << 21 << 0;
    QTest::newRow("none") << Matches{} << 5 << -1;
}

void TestTextSearch::firstFrom()
{
    QFETCH(Matches, matches);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(MatchSteps::firstFrom(matches, position), expected);
}

void TestTextSearch::step_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");
    QTest::newRow("next") << 3 << 0 << true << 1;
    QTest::newRow("next wraps") << 3 << 2 << true << 0;
    QTest::newRow("previous") << 3 << 2 << false << 1;
    QTest::newRow("previous wraps") << 3 << 0 << false << 2;
    QTest::newRow("one match, next") << 1 << 0 << true << 0;
    QTest::newRow("one match, previous") << 1 << 0 << false << 0;
    // With no current match, forward starts at the first and backward at the last.
    QTest::newRow("no current, next") << 3 << -1 << true << 0;
    QTest::newRow("no current, previous") << 3 << -1 << false << 2;
    // A current index beyond the count is treated like no current match when stepping forward.
    QTest::newRow("current gone, next") << 2 << 5 << true << 0;
    QTest::newRow("none") << 0 << -1 << true << -1;
}

void TestTextSearch::step()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    QCOMPARE(MatchSteps::step(count, current, forward), expected);
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
