// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-answer rules without widgets: how fields read, how the matcher follows a stream, the rate.
#include "common/autoanswer.h"
#include "common/conversions.h"

#include <QElapsedTimer>
#include <QtTest>

// Registering AnswerRule lets QVector<AnswerRule> serve as a QTest column type, so stream_data can
// add it and stream can QFETCH it.
Q_DECLARE_METATYPE(AnswerRule)

namespace {

// The pattern and reply stay as raw field text here. AnswerField reads them only when the matcher
// takes the rules or the test compares replies.
AnswerRule rule(const QString &pattern, const QString &reply = QStringLiteral("R"), bool once = false)
{
    AnswerRule r;
    r.pattern = pattern;
    r.reply = reply;
    r.once = once;
    return r;
}

} // namespace

class TestAutoAnswer : public QObject
{
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void patterns_data();
    void patterns();
    void stream_data();
    void stream();
    void sourcesAreSeparateStreams();
    void rulesSetAgainKeepWhatTheyMatched();
    void slowRegexIsRefused();
    void floodOfMatchesIsCounted();
    void rateBound();
};

void TestAutoAnswer::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // markFrom is the index in the text where marking starts, and -1 means nothing is marked.
    QTest::addColumn<int>("markFrom");

    QTest::newRow("escapes") << QStringLiteral("OK\\r\\n\\t") << QByteArray("OK\r\n\t") << -1;
    QTest::newRow("backslash") << QStringLiteral("a\\\\n") << QByteArray("a\\n") << -1;
    // "\\x41" takes two hex digits and gives A. "\\x4g" takes only the one digit, giving byte 4
    // followed by a plain g. "\\xZ" has no digit, so all three characters stay as text.
    QTest::newRow("hex escape, one or two digits")
        << QStringLiteral("\\x41\\x4g\\xZ") << QByteArray("A\x04g\\xZ") << -1;
    QTest::newRow("zero byte") << QStringLiteral("a\\0b") << QByteArray("a\0b", 3) << -1;
    QTest::newRow("unknown escape kept") << QStringLiteral("\\q\\") << QByteArray("\\q\\") << -1;
    // The CJK character becomes the two bytes D6 D0 in this encoding, and the escape after it
    // still reads as one byte.
    QTest::newRow("GB18030") << QStringLiteral("中\\x01") << QByteArray("\xD6\xD0\x01") << -1;
    QTest::newRow("hex") << QStringLiteral("hex:41 0d0A") << QByteArray("A\r\n") << -1;
    QTest::newRow("HEX prefix") << QStringLiteral("HEX:ff") << QByteArray("\xFF") << -1;
    // As the send boxes read it: the first bad pair ends the bytes, and is marked from there.
    QTest::newRow("hex stops at a bad pair") << QStringLiteral("hex:41 4G 42") << QByteArray("A") << 7;
    // The trailing lone "4" sits at index 6, after "hex:" and the pair "41".
    QTest::newRow("hex lone digit") << QStringLiteral("hex:414") << QByteArray("A") << 6;
    QTest::newRow("slashes are text in a reply") << QStringLiteral("/x/") << QByteArray("/x/") << -1;
}

void TestAutoAnswer::fields()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, markFrom);
    const AnswerField f = AnswerField::reply(text);
    QCOMPARE(f.bytes, bytes);
    QCOMPARE(f.markFrom, markFrom);
    // Even the rows with a bad hex pair leave problem empty, so for a reply a bad pair shows only
    // through markFrom.
    QVERIFY(f.problem.isEmpty());
}

void TestAutoAnswer::patterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isRegex");
    QTest::addColumn<bool>("usable");

    // Only text that both starts and ends with a slash counts as a regex, so "/" alone is plain
    // text.
    QTest::newRow("regex") << QStringLiteral("/RING|CONNECT \\d+/") << true << true;
    QTest::newRow("bad regex") << QStringLiteral("/a(/") << true << false;
    QTest::newRow("empty regex") << QStringLiteral("//") << true << false;
    QTest::newRow("one slash is text") << QStringLiteral("/") << false << true;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("hex without pairs") << QStringLiteral("hex:zz") << false << false;
}

void TestAutoAnswer::patterns()
{
    QFETCH(QString, text);
    QFETCH(bool, isRegex);
    QFETCH(bool, usable);
    const AnswerField f = AnswerField::pattern(text);
    QCOMPARE(f.isRegex, isRegex);
    QCOMPARE(f.usable(), usable);
    // An empty pattern is unusable, but it need not come with a problem message.
    if (!usable && !text.isEmpty())
        QVERIFY(!f.problem.isEmpty());
}

void TestAutoAnswer::stream_data()
{
    QTest::addColumn<QVector<AnswerRule>>("rules");
    QTest::addColumn<QList<QByteArray>>("reads");
    // The rule indices of every firing are listed in one run across all reads, so the count and
    // the order are checked together.
    QTest::addColumn<QList<int>>("fired"); // the rules that fire, read after read

    // The first slice is cut after three bytes, so one character spans two reads.
    const QByteArray ni = text_to_bytes(QStringLiteral("你好"));
    QTest::newRow("split over two reads")
        << QVector<AnswerRule>{rule("OK")} << QList<QByteArray>{"xO", "Kx"} << QList<int>{0};
    QTest::newRow("split over many reads")
        << QVector<AnswerRule>{rule("boot>")} << QList<QByteArray>{"b", "o", "o", "t", ">"} << QList<int>{0};
    QTest::newRow("the same bytes fire once")
        << QVector<AnswerRule>{rule("OK")} << QList<QByteArray>{"OK", "x", "", "y"} << QList<int>{0};
    // The first two bytes of "AAA" make one match, and the third A pairs with the next read's A
    // for the second match.
    QTest::newRow("matches do not overlap")
        << QVector<AnswerRule>{rule("AA")} << QList<QByteArray>{"AAA", "A"} << QList<int>{0, 0};
    QTest::newRow("every match fires")
        << QVector<AnswerRule>{rule("A")} << QList<QByteArray>{"AxA", "A"} << QList<int>{0, 0, 0};
    QTest::newRow("once") << QVector<AnswerRule>{rule("A", "R", true)} << QList<QByteArray>{"AA", "A"}
                          << QList<int>{0};
    // In "AB", rule 1 (A) ends at byte 0 and rule 0 (B) at byte 1, so A fires first.
    QTest::newRow("in the order the matches end")
        << QVector<AnswerRule>{rule("B"), rule("A")} << QList<QByteArray>{"AB"} << QList<int>{1, 0};
    QTest::newRow("hex split") << QVector<AnswerRule>{rule("hex:AA 55")}
                               << QList<QByteArray>{"\x01\xAA", "\x55"} << QList<int>{0};
    QTest::newRow("escapes") << QVector<AnswerRule>{rule("RING\\r\\n")}
                             << QList<QByteArray>{"RING\r", "\nRING"} << QList<int>{0};
    QTest::newRow("regex split") << QVector<AnswerRule>{rule("/CONNECT \\d{4}/")}
                                 << QList<QByteArray>{"xCONNE", "CT 96", "00 CONNECT 1"} << QList<int>{0};
    QTest::newRow("regex fires once per match")
        << QVector<AnswerRule>{rule("/O+K/")} << QList<QByteArray>{"OOK", "x", "OK"} << QList<int>{0, 0};
    QTest::newRow("regex over a character split between reads")
        << QVector<AnswerRule>{rule("/你好/")} << QList<QByteArray>{ni.left(3), ni.mid(3), "x"}
        << QList<int>{0};
    QTest::newRow("regex matching nothing never fires")
        << QVector<AnswerRule>{rule("/x*/")} << QList<QByteArray>{"abc", "x"} << QList<int>{0};
    AnswerRule off = rule("A");
    off.enabled = false;
    QTest::newRow("disabled") << QVector<AnswerRule>{off, rule("B")} << QList<QByteArray>{"AB"}
                              << QList<int>{1};
    QTest::newRow("a long pattern keeps enough")
        << QVector<AnswerRule>{rule("0123456789abcdef"), rule("z")}
        << QList<QByteArray>{"01234567", "89abcd", "ef"} << QList<int>{0};
}

void TestAutoAnswer::stream()
{
    QFETCH(QVector<AnswerRule>, rules);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<int>, fired);
    AnswerMatcher m;
    m.setRules(rules);
    QList<int> got;
    for (const QByteArray &read : reads)
        for (const AnswerMatcher::Firing &f : m.feed(read).firings) {
            got << f.rule;
            QCOMPARE(f.reply, AnswerField::reply(rules[f.rule].reply).bytes);
        }
    QCOMPARE(got, fired);
}

void TestAutoAnswer::sourcesAreSeparateStreams()
{
    AnswerMatcher m;
    m.setRules({rule("OK")});
    // The second argument names the source, and each name keeps its own leftover bytes.
    QVERIFY(m.feed("O", "a").firings.isEmpty());
    QVERIFY(m.feed("K", "b").firings.isEmpty());
    const auto out = m.feed("K", "a").firings;
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].source, QStringLiteral("a"));
    // A stream that ended takes nothing along into the next one of the same name.
    m.feed("O", "b");
    // forget drops what source "b" kept, so its earlier "O" cannot pair with the next "K".
    m.forget("b");
    QVERIFY(m.feed("K", "b").firings.isEmpty());
}

void TestAutoAnswer::rulesSetAgainKeepWhatTheyMatched()
{
    AnswerMatcher m;
    m.setRules({rule("OK"), rule("x")});
    // "OK" and "x" fire, and the trailing "O" is kept as a partial match for rule 0.
    QCOMPARE(m.feed("OK x O").firings.size(), 2);
    // Another rule edited: the first keeps its place, so its half match completes and nothing refires.
    m.setRules({rule("OK"), rule("y")});
    QCOMPARE(m.feed("K").firings.size(), 1);
    // A new pattern starts with the next byte: the K kept from before must not fire it.
    m.setRules({rule("OK"), rule("K")});
    QVERIFY(m.feed("z").firings.isEmpty());
}

void TestAutoAnswer::slowRegexIsRefused()
{
    AnswerMatcher m;
    // setRules returns one problem string per rule, by index. Only the plain /ok/ rule is required
    // to have none.
    const QStringList problems = m.setRules({rule("/(a|aa)+$/"), rule("/(\\w+\\s?)+!x/"), rule("/ok/")});
    QVERIFY(problems[2].isEmpty());
    // Whatever the engine makes of them, no read takes long: too slow a rule is refused.
    const QByteArray flood(AnswerMatcher::kPieceBytes, 'a');
    QElapsedTimer clock;
    clock.start();
    const AnswerMatcher::Outcome out = m.feed(flood + "ok");
    // The limit is four times the regex budget, which leaves room for overhead beyond the time the
    // regexes use.
    QVERIFY2(clock.elapsed() < 4 * AnswerMatcher::kRegexBudgetMs,
             qPrintable(QString::number(clock.elapsed())));
    // Only rule 2 fires, so neither slow pattern produced a firing.
    QCOMPARE(out.firings.size(), 1);
    QCOMPARE(out.firings[0].rule, 2);
}

void TestAutoAnswer::floodOfMatchesIsCounted()
{
    AnswerMatcher m;
    m.setRules({rule("A")});
    // Every byte matches "A", so 5000 matches come from a single read.
    const AnswerMatcher::Outcome out = m.feed(QByteArray(5000, 'A'));
    QCOMPARE(out.firings.size(), AnswerMatcher::kMaxFirings);
    // Matches past kMaxFirings are counted in unlisted instead of being listed, so no match goes
    // uncounted.
    QCOMPARE(out.unlisted, qint64(5000 - AnswerMatcher::kMaxFirings));
}

void TestAutoAnswer::rateBound()
{
    // The hundred takes at 0 to 495 ms fill the limit. A take at 1000 succeeds once the one at 0
    // leaves, while 1001 fails because the one at 5 is still inside.
    ReplyLimit limit(100);
    for (int i = 0; i < 100; ++i)
        QVERIFY(limit.take(i * 5));
    QVERIFY(!limit.take(600));
    QVERIFY(!limit.take(999));
    QVERIFY(limit.take(1000)); // the first has left the window
    QVERIFY(!limit.take(1001));
}

// The tests run without a GUI application, since no widgets are involved.
QTEST_GUILESS_MAIN(TestAutoAnswer)
#include "tst_autoanswer.moc"
