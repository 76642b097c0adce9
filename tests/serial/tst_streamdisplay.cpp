// SPDX-License-Identifier: GPL-3.0-or-later
// The byte-stream display's parts: the ANSI/SGR parser, the line stamper, and the two together in
// a receive view.
#include "common/receiveview.h"
#include "serial/ansiparser.h"
#include "serial/linestamper.h"
#include "serial/streamdisplay.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

namespace {

// Runs as text: a plain run as it is, a styled one as {f<colour>,b<colour>,B:text}; ESC as ^[ and
// BEL as ^G. Neighbours of one style read as one run, however the parser cut them.
QString describe(const QVector<StyledRun> &runs)
{
    // Merges neighbouring runs of equal style and skips empty runs that would start a new entry.
    // For example, runs {f1:"E"}, {f1:""} and plain "x" come out as "{f1:E}x".
    QVector<StyledRun> merged;
    for (const StyledRun &run : runs) {
        if (!merged.isEmpty() && merged.last().style == run.style)
            merged.last().text += run.text;
        else if (!run.text.isEmpty())
            merged.append(run);
    }
    QString out;
    for (const StyledRun &run : qAsConst(merged)) {
        QString text = run.text;
        // Makes ESC and BEL visible, so raw sequences that were passed through can be read in the
        // expected strings.
        text.replace(QChar(0x1B), QLatin1String("^[")).replace(QChar(0x07), QLatin1String("^G"));
        if (run.style.isPlain()) {
            out += text;
            continue;
        }
        QStringList attrs;
        // A negative colour means none, so that attribute is left out.
        if (run.style.foreground >= 0)
            attrs << QStringLiteral("f%1").arg(run.style.foreground);
        if (run.style.background >= 0)
            attrs << QStringLiteral("b%1").arg(run.style.background);
        if (run.style.bold)
            attrs << QStringLiteral("B");
        // For example, foreground 1 with bold on "E" gives "{f1,B:E}".
        out += QLatin1Char('{') + attrs.join(QLatin1Char(',')) + QLatin1Char(':') + text + QLatin1Char('}');
    }
    return out;
}

QDateTime at(int chunk)
{
    // Chunk i gets second i and millisecond 10*i+1, for example at(3) is 10:00:03.031, so every
    // chunk's stamp is distinct.
    return QDateTime(QDate(2024, 5, 6), QTime(10, 0, chunk, 10 * chunk + 1));
}

// The area's text with each stamp of chunk i's time written <i>.
QString withStampsMarked(QString text, int chunks)
{
    // Because each chunk's stamp is distinct, replacing them one chunk at a time never marks one
    // stamp as another.
    for (int i = 0; i < chunks; ++i)
        text.replace(LineStamper::stampOf(at(i)), QStringLiteral("<%1>").arg(i));
    return text;
}

// The format of the character at the first place text is found in the area.
QTextCharFormat formatOf(const QPlainTextEdit &area, const QString &text)
{
    // Gives an empty format when the text is not in the area.
    const int at = area.toPlainText().indexOf(text);
    if (at < 0)
        return QTextCharFormat();
    QTextCursor c(area.document());
    // A cursor's charFormat is the format of the character before its position, so at+1 reads the
    // character at `at` itself.
    c.setPosition(at + 1);
    return c.charFormat();
}

} // namespace

// Checks the parser, the stamper and the display both alone and together with a real
// QPlainTextEdit.
class TestStreamDisplay : public QObject
{
    Q_OBJECT
private slots:
    void sgr_data();
    void sgr();
    void palette();

    void stamps_data();
    void stamps();

    void displayStamps_data();
    void displayStamps();
    void displayColours();
    void coloursSwitchedOffShowWhatHasCome();

    void viewKeepsFormatsWithTheirText_data();
    void viewKeepsFormatsWithTheirText();
    void plainTextAfterColouredStaysPlain();
    void crLfInTwoInsertionsEndsOneLine_data();
    void crLfInTwoInsertionsEndsOneLine();
};

void TestStreamDisplay::sgr_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("runs");

    const QString esc(QChar(0x1B));
    // 0;32 turns on foreground 2, and 0 resets before CR LF, so the line end stays plain.
    QTest::newRow("ESP-IDF info line") << esc + "[0;32mI (31) boot: ok" + esc + "[0m\r\n"
                                       << QStringLiteral("{f2:I (31) boot: ok}\r\n");
    // Code 22 clears only bold and keeps the colour.
    QTest::newRow("bold, then not bold, colour kept")
        << esc + "[1;31mE" + esc + "[22mx" + esc + "[0m." << QStringLiteral("{f1,B:E}{f1:x}.");
    // An empty parameter list, ESC[m, resets like 0.
    QTest::newRow("empty parameters reset") << esc + "[33;1ma" + esc + "[mb" << QStringLiteral("{f3,B:a}b");
    // Bright codes map to 8 plus the base colour: 91 gives f9, 104 gives b12, 97 gives f15 and 100
    // gives b8.
    QTest::newRow("bright foreground and background")
        << esc + "[91;104mz" + esc + "[97;100my" << QStringLiteral("{f9,b12:z}{f15,b8:y}");
    QTest::newRow("background and the defaults 39, 49")
        << esc + "[37;41ma" + esc + "[49mb" + esc + "[39mc" << QStringLiteral("{f7,b1:a}{f7:b}c");
    QTest::newRow("style continues over lines") << esc + "[36mone\ntwo" << QStringLiteral("{f6:one\ntwo}");
    // 38;5;n and 48;2;r;g;b consume their arguments, so 31 and 32 are not read as colours. The
    // trailing 1 after 48;2;1;32;1 turns bold on for z. The colon form 38:5:41 is one parameter
    // and is skipped, and 4 changes nothing, so y stays bold.
    QTest::newRow("extended colours skip their arguments")
        << esc + "[38;5;31mx" + esc + "[48;2;1;32;1;1mz" + esc + "[38:5:41;4my" << QStringLiteral("x{B:zy}");
    // Parameters too large for any code leave the text plain.
    QTest::newRow("numbers too big for any code") << esc + "[65567;4294967327mx" << QStringLiteral("x");
    // CSI sequences with other final bytes, private markers or an intermediate byte all vanish
    // without a trace.
    QTest::newRow("other CSI sequences are dropped")
        << "a" + esc + "[2Kb" + esc + "[?25lc" + esc + "[1;2Hd" + esc + "[>4;2me" + esc + "[0 q"
        << QStringLiteral("abcde");
    // An OSC ends at BEL or at ESC backslash.
    QTest::newRow("OSC up to BEL or ST is dropped")
        << "a" + esc + "]0;title\x07" + "b" + esc + "]8;;http://x/" + esc + "\\c" << QStringLiteral("abc");
    QTest::newRow("DCS and two-byte sequences are dropped")
        << "a" + esc + "7b" + esc + "(Bc" + esc + "=d" + esc + "Pq#0" + esc + "\\e"
        << QStringLiteral("abcde");
    QTest::newRow("non-ASCII around and inside sequences")
        << QStringLiteral("温") + esc + "]2;标题\x07" + esc + "[35m度" << QStringLiteral("温{f5:度}");
    // A control character inside an unfinished sequence ends it, and the bytes gathered so far are
    // shown raw.
    QTest::newRow("a control character breaks a sequence: shown raw")
        << "a" + esc + "[3\nb" + esc + "]0;t\ru" << QStringLiteral("a^[[3\nb^[]0;t\ru");
    QTest::newRow("ESC ESC: the first raw, the second understood")
        << esc + esc + "[31mx" << QStringLiteral("^[{f1:x}");
    // ESC, '[', 59 zeros and "32m" make 64 characters, the most that is still understood.
    QTest::newRow("longest sequence still understood")
        << esc + "[" + QString(59, QLatin1Char('0')) + "32mx" << QStringLiteral("{f2:x}");
    // ESC, '[', 62 ones and 'm' make 65 characters, one over the limit, so everything is shown
    // raw.
    QTest::newRow("unterminated CSI shown raw after 64") << esc + "[" + QString(62, QLatin1Char('1')) + "mx"
                                                         << "^[[" + QString(62, QLatin1Char('1')) + "mx";
    // An OSC that runs past the limit comes out raw, including its BEL.
    QTest::newRow("unterminated OSC shown raw after 64")
        << esc + "]0;" + QString(70, QLatin1Char('t')) + "\x07" + "x"
        << "^[]0;" + QString(70, QLatin1Char('t')) + "^Gx";
}

// Whole, and cut in two at every place: the same runs.
void TestStreamDisplay::sgr()
{
    QFETCH(QString, input);
    QFETCH(QString, runs);
    {
        AnsiParser parser;
        QVector<StyledRun> got;
        parser.feed(input, got);
        QCOMPARE(describe(got), runs);
        // Complete input leaves nothing held back for the next feed.
        QVERIFY(!parser.hasPending());
    }
    // Feeds every possible split into the same parser, which shows that state held between feeds
    // gives the same runs as one feed.
    for (int cut = 1; cut < input.size(); ++cut) {
        AnsiParser parser;
        QVector<StyledRun> got;
        parser.feed(input.left(cut), got);
        parser.feed(input.mid(cut), got);
        QVERIFY2(describe(got) == runs,
                 qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(describe(got))));
    }
}

void TestStreamDisplay::palette()
{
    // Tango: readable on black, the bright ones brighter than the normal ones.
    QCOMPARE(ansiColour(2), QColor(0x4E9A06));
    QCOMPARE(ansiColour(12), QColor(0x729FCF));
    // Each bright colour from 9 to 15 must be lighter than its base from 1 to 7; colour 0 is not
    // compared.
    for (int i = 1; i < 8; ++i)
        QVERIFY(ansiColour(i + 8).lightness() > ansiColour(i).lightness());
    // The brace order is foreground, background, bold, as the checks below confirm.
    const QTextCharFormat red = charFormatOf({1, 4, true});
    QCOMPARE(red.foreground().color(), ansiColour(1));
    QCOMPARE(red.background().color(), ansiColour(4));
    QCOMPARE(red.fontWeight(), int(QFont::Bold));
    // A plain style leaves the area's own colours.
    QVERIFY(charFormatOf(AnsiStyle()).properties().isEmpty());
}

void TestStreamDisplay::stamps_data()
{
    QTest::addColumn<QStringList>("chunks"); // chunk i arrives at(i)
    QTest::addColumn<QList<bool>>("on");     // stamping while chunk i is taken; all on when empty
    QTest::addColumn<QString>("shown");      // <i>: the stamp of at(i)

    // An empty list means stamping is on for every chunk.
    const QList<bool> allOn;
    QTest::newRow("a line split across reads keeps its first time")
        << QStringList{"ab", "c", "d\n", "e"} << allOn << "<0>abcd\n<3>e";
    QTest::newRow("CR LF split between reads")
        << QStringList{"x\r", "\ny\r\n"} << allOn << "<0>x\r\n<1>y\r\n";
    QTest::newRow("several lines in one chunk share its time")
        << QStringList{"a\nb\r\nc"} << allOn << "<0>a\n<0>b\r\n<0>c";
    // The empty chunk 1 gives nothing. A line takes the time of the chunk that brought its first
    // character, so "b" gets <2> and not the time of the chunk that ended the previous line.
    QTest::newRow("a line ending with its chunk: the next chunk starts one")
        << QStringList{"a\n", "", "b\n", "\n"} << allOn << "<0>a\n<2>b\n<3>\n";
    QTest::newRow("a lone CR does not end a line") << QStringList{"a\rb\n"} << allOn << "<0>a\rb\n";
    // The line already under way stays unstamped. "d" arrived in chunk 1, so its line carries <1>.
    QTest::newRow("switched on mid-line: from the next line")
        << QStringList{"ab", "c\nd", "e\n"} << QList<bool>{false, true, true} << "abc\n<1>de\n";
    QTest::newRow("switched on at a line start")
        << QStringList{"ab\n", "c"} << QList<bool>{false, true} << "ab\n<1>c";
    // A line stamped at its start keeps its stamp, and "d" after the switch is unstamped.
    QTest::newRow("switched off mid-line: that line ends as it began")
        << QStringList{"ab", "c\nd"} << QList<bool>{true, false} << "<0>abc\nd";
}

void TestStreamDisplay::stamps()
{
    QFETCH(QStringList, chunks);
    QFETCH(QList<bool>, on);
    QFETCH(QString, shown);
    LineStamper stamper;
    QString out;
    for (int i = 0; i < chunks.size(); ++i) {
        // The switch is set before each chunk is stamped, as the row's list says.
        stamper.setEnabled(on.isEmpty() || on.at(i));
        for (const LineStamper::Piece &piece : stamper.stamp(chunks.at(i), at(i))) {
            // Only stamp pieces carry exactly this chunk's stamp, so the flag and the text must
            // agree.
            QCOMPARE(piece.stamp, piece.text == LineStamper::stampOf(at(i)));
            out += piece.text;
        }
    }
    QCOMPARE(withStampsMarked(out, chunks.size()), shown);
    // The stamp is the time in brackets, with milliseconds padded to three digits and a space
    // after: 42 ms gives ".042".
    QCOMPARE(LineStamper::stampOf(QDateTime(QDate(2024, 1, 2), QTime(9, 5, 7, 42))),
             QStringLiteral("[09:05:07.042] "));
}

void TestStreamDisplay::displayStamps_data()
{
    // Steps: "t:" received text, "h:" received bytes in hex, "e:" an echo; each at(i).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");

    // Each byte shows as two hex digits and a space, so "AB" gives "41 42 ", and each hex chunk is
    // its own stamped line.
    QTest::newRow("hex: a stamped line per chunk") << QStringList{"h:AB", "h:C"} << "<0>41 42 \n<1>43 ";
    QTest::newRow("hex after a finished line, text after hex")
        << QStringList{"t:x\n", "h:A", "t:y"} << "<0>x\n<1>41 \n<2>y";
    // A text line that was not finished gets a line end before the hex.
    QTest::newRow("hex after half a line") << QStringList{"t:x", "h:A"} << "<0>x\n<1>41 ";
    // An echo ends the half line before it and its CR LF shows as one line end.
    QTest::newRow("an echo is a line of its own")
        << QStringList{"t:ab", "e:AT\r\n", "t:c\n"} << "<0>ab\n<1>AT\n<2>c\n";
    // An echo without its own line end still gets one, so the next reply starts a new stamped
    // line.
    QTest::newRow("an echo without a line end")
        << QStringList{"t:OK\n", "e:AT", "t:OK\n"} << "<0>OK\n<1>AT\n<2>OK\n";
}

void TestStreamDisplay::displayStamps()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QPlainTextEdit area;
    StreamDisplay display(new ReceiveView(&area, 4096, 100));
    display.setTimeStamps(true);
    for (int i = 0; i < steps.size(); ++i) {
        // Strips the two-character step prefix.
        const QString data = steps.at(i).mid(2);
        if (steps.at(i).startsWith(QLatin1String("e:")))
            display.showText(data, at(i));
        else
            display.show(data.toLatin1(), steps.at(i).startsWith(QLatin1String("h:")), at(i));
    }
    // Pushes any held-back text into the area before it is read.
    display.view()->flush();
    QCOMPARE(withStampsMarked(area.toPlainText(), steps.size()), shown);

    // An emptied area: the next text is a line of its own, stamped.
    display.clear();
    // After clear, the first text opens a new stamped line.
    display.show("z", false, at(0));
    display.view()->flush();
    QCOMPARE(withStampsMarked(area.toPlainText(), 1), QStringLiteral("<0>z"));
}

void TestStreamDisplay::displayColours()
{
    QPlainTextEdit area;
    StreamDisplay display(new ReceiveView(&area, 4096, 100));
    display.setAnsiColours(true);
    display.setTimeStamps(true);
    // "ESC[1;3" and "1m" arrive in separate chunks and must join to 1;31, bold red.
    display.show("\x1b[1;3", false, at(0));
    display.show("1mred\nmore\x1b[0m plain\n", false, at(1));
    display.view()->flush();
    // The red carries over into "more" on the next line, yet the stamps stay out of it.
    QCOMPARE(withStampsMarked(area.toPlainText(), 2), QStringLiteral("<0>red\n<1>more plain\n"));
    const QTextCharFormat red = formatOf(area, QStringLiteral("red"));
    QCOMPARE(red.foreground().color(), ansiColour(1));
    QCOMPARE(red.fontWeight(), int(QFont::Bold));
    QCOMPARE(formatOf(area, QStringLiteral("more")).foreground().color(), ansiColour(1));
    // The stamps and the text after the reset keep the area's own look.
    for (const QString &plain :
         {LineStamper::stampOf(at(0)), LineStamper::stampOf(at(1)), QStringLiteral("plain")}) {
        const QTextCharFormat f = formatOf(area, plain);
        QVERIFY2(!f.hasProperty(QTextFormat::ForegroundBrush) && f.fontWeight() != QFont::Bold,
                 qPrintable(plain));
    }
}

void TestStreamDisplay::coloursSwitchedOffShowWhatHasCome()
{
    QPlainTextEdit area;
    StreamDisplay display(new ReceiveView(&area, 4096, 100));
    // Off by default: escape sequences show as they are.
    display.show("\x1b[32mA", false);
    display.setAnsiColours(true);
    // Switched on: "b" is plain and "ESC[3" is held as an unfinished sequence.
    display.show("b\x1b[3", false);
    display.setAnsiColours(false);
    // Switched off: the held "ESC[3" is shown raw ahead of "1mc", so nothing that has arrived is
    // lost and nothing is coloured.
    display.show("1mc", false);
    display.view()->flush();
    QCOMPARE(area.toPlainText(), QStringLiteral("\x1b[32mAb\x1b[31mc"));
    QVERIFY(!formatOf(area, QStringLiteral("c")).hasProperty(QTextFormat::ForegroundBrush));
}

void TestStreamDisplay::viewKeepsFormatsWithTheirText_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("cutOff");
    QTest::addColumn<bool>("line");
    // Far more than the area holds in one go: the pending text is cut at its front.
    QTest::newRow("cut while held back") << 2000 << false << false;
    QTest::newRow("replacing") << 2000 << true << false;
    QTest::newRow("on a line of its own") << 20 << false << true;
}

void TestStreamDisplay::viewKeepsFormatsWithTheirText()
{
    QFETCH(int, pieces);
    QFETCH(bool, cutOff);
    QFETCH(bool, line);
    QPlainTextEdit area;
    ReceiveView view(&area, 1000, 100);
    view.appendText(QStringLiteral("before"));
    // Capital letters red, digits bold, the rest plain, in pieces of odd lengths.
    QString text;
    ReceiveView::FormatRanges formats;
    QTextCharFormat red;
    red.setForeground(ansiColour(1));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < pieces; ++i) {
        // Piece i has 1+i%5 copies of letter 'A'+i%26; for example, i=7 gives "HHH" followed by
        // ".7 ".
        const QString letters = QString(1 + i % 5, QChar('A' + i % 26));
        const QString digits = QString::number(i);
        // Each range starts at the text's length before its letters are appended.
        formats.append({text.size(), letters.size(), red});
        text += letters + QLatin1Char('.');
        formats.append({text.size(), digits.size(), bold});
        text += digits + QLatin1Char(' ');
    }
    if (line)
        view.appendFormattedLine(text, formats);
    else
        view.appendFormatted(text, formats, cutOff);
    view.flush();
    const QString shown = area.toPlainText();
    // The newest text must survive any cut.
    QVERIFY(shown.endsWith(text.right(200)));
    // "before" is pushed out only when the pieces overflow the view.
    QCOMPARE(shown.startsWith(QLatin1String("before")), pieces < 100);
    QVERIFY(shown.size() <= 1250);
    int checked = 0;
    // Every character is checked against its fragment's format: uppercase only if red, digits only
    // if bold. This shows the formats moved with their text when the front was cut.
    for (QTextBlock b = area.document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString t = f.text();
            const bool isRed = f.charFormat().foreground().color() == ansiColour(1);
            const bool isBold = f.charFormat().fontWeight() == QFont::Bold;
            for (const QChar c : t) {
                QVERIFY2(c.isUpper() == isRed && c.isDigit() == isBold, qPrintable(t));
                ++checked;
            }
        }
    }
    // Fragments leave out the block separators, so the count is the total minus blockCount-1.
    QCOMPARE(checked, shown.size() - (area.blockCount() - 1));
}

void TestStreamDisplay::plainTextAfterColouredStaysPlain()
{
    QPlainTextEdit area;
    ReceiveView view(&area, 1000, 100);
    QTextCharFormat green;
    green.setForeground(ansiColour(2));
    view.appendFormatted(QStringLiteral("green"), {{0, 5, green}});
    view.flush();
    // Text inserted in Qt takes the format of the character before it, so plain text here must not
    // turn green.
    view.appendText(QStringLiteral("plain"));
    view.flush();
    QCOMPARE(area.toPlainText(), QStringLiteral("greenplain"));
    QCOMPARE(formatOf(area, QStringLiteral("green")).foreground().color(), ansiColour(2));
    QVERIFY(!formatOf(area, QStringLiteral("plain")).hasProperty(QTextFormat::ForegroundBrush));
    // Also after the area was emptied.
    view.appendFormatted(QStringLiteral("g"), {{0, 1, green}});
    view.flush();
    // After clear, new plain text must not take the last format either.
    view.clear();
    view.appendText(QStringLiteral("p"));
    view.flush();
    QVERIFY(!formatOf(area, QStringLiteral("p")).hasProperty(QTextFormat::ForegroundBrush));
}

void TestStreamDisplay::crLfInTwoInsertionsEndsOneLine_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<bool>("colours");
    const QString esc = QStringLiteral("\x1b");
    QTest::newRow("plain") << QStringList{"boot\r", "\nready\r", "\n"} << false;
    // The colour reset sits between CR and LF, and with colours on it must not stop the two from
    // making one line end.
    QTest::newRow("coloured line, plain line end")
        << QStringList{esc + "[0;32mboot\r", esc + "[0m\nready\r", "\n"} << true;
    // A CR at the end of a chunk that is followed by text still ends the line in the area.
    QTest::newRow("a lone CR, then text") << QStringList{"boot\r", "\nready\r", "x"} << false;
}

void TestStreamDisplay::crLfInTwoInsertionsEndsOneLine()
{
    QFETCH(QStringList, chunks);
    QFETCH(bool, colours);
    QPlainTextEdit area;
    StreamDisplay display(new ReceiveView(&area, 4096, 100));
    display.setAnsiColours(colours);
    for (const QString &chunk : chunks) {
        // The chunks are ASCII, so toLatin1 gives exactly their bytes.
        display.show(chunk.toLatin1(), false);
        // Each piece goes into the area on its own, as reads far apart do.
        display.view()->flush();
    }
    const QString tail = chunks.last() == QLatin1String("x") ? QStringLiteral("x") : QString();
    QCOMPARE(area.toPlainText(), QStringLiteral("boot\nready\n") + tail);
}

QTEST_MAIN(TestStreamDisplay)
#include "tst_streamdisplay.moc"
