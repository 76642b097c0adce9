// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/conversions.h"
#include "common/hexinputmarker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Pixels of the mark's tint in a picture of the box.
int tintedPixels(QWidget *box)
{
    // Counts the pixels of a widget grab whose red is above 230 and whose green and blue both lie
    // between 180 and 225.
    const QImage picture = box->grab().toImage();
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 230 && c.green() > 180 && c.green() < 225 && c.blue() > 180 && c.blue() < 225)
                ++n;
        }
    }
    return n;
}

} // namespace

// Drives HexInputMarker on a QPlainTextEdit and a QLineEdit, checking the marked position, the
// tooltip, the painted tint and how each follows the hex check box.
class TestHexInputMarker : public QObject
{
    Q_OBJECT
private slots:
    void marksWhereTheReadingStops_data();
    void marksWhereTheReadingStops();
    void markIsDrawnAndFollowsTheHexBox();
};

void TestHexInputMarker::marksWhereTheReadingStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("zeroEnds");
    // bytes is how many bytes are read; unsentFrom is the character index where the mark starts,
    // or -1 when everything is read.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("unsentFrom");
    QTest::addColumn<QString>("reason"); // a part of the tooltip's second line
    QTest::newRow("all read") << "1A 2b  " << false << 2 << -1 << "";
    QTest::newRow("only spaces") << "   " << false << 0 << -1 << "";
    // "01" gives one byte; at index 3 a "0" is followed by "G", so reading stops there.
    QTest::newRow("the issue's example") << "01 0G zz 3" << false << 1 << 3 << "“0”后面的“G”不是十六进制数字";
    QTest::newRow("lone last digit") << "1A2" << false << 1 << 2 << "最后的“2”只有一位数字";
    // The space breaks the first pair, so nothing is read and the mark starts at 0.
    QTest::newRow("space inside a pair") << "1 A" << false << 0 << 0 << "“1”后面是空格";
    QTest::newRow("comma") << "1A,2B" << false << 1 << 2 << "“,”不是十六进制数字";
    QTest::newRow("0x prefix") << "0x1A" << false << 0 << 0 << "“0”后面的“x”";
    QTest::newRow("line break") << "11 22\n33" << false << 2 << 5 << "换行不分隔字节";
    // The line break at index 2 stops reading; the tooltip counts lines and characters from 1, so
    // it says character 3.
    QTest::newRow("second line named") << "11\n2" << false << 1 << 2 << "从第1行第3个字符起不发送";
    QTest::newRow("tab") << "11\t22" << false << 1 << 2 << "制表符不分隔字节";
    QTest::newRow("chinese") << QString::fromUtf8("FF中00") << false << 1 << 2 << "“中”不是十六进制数字";
    QTest::newRow("lone non-digit at the end") << "1Ax" << false << 1 << 2 << "“x”不是十六进制数字";
    // With zeroEnds, 41 is read and the 00 at index 3 ends the data; the next row, without it,
    // reads all three bytes.
    QTest::newRow("zero byte ends the data") << "41 00 42" << true << 1 << 3 << "字节00结束数据";
    QTest::newRow("zero byte where it does not") << "41 00 42" << false << 3 << -1 << "";
}

void TestHexInputMarker::marksWhereTheReadingStops()
{
    QFETCH(QString, text);
    QFETCH(bool, zeroEnds);
    QFETCH(int, bytes);
    QFETCH(int, unsentFrom);
    QFETCH(QString, reason);

    // The preview counts exactly what the conversion gives.
    const QByteArray read = read_hex_text(text, zeroEnds).bytes;
    QCOMPARE(read.size(), bytes);
    // hex_text_to_bytes reads past 00, so it matches only when zero does not end the data.
    if (!zeroEnds)
        QCOMPARE(read, hex_text_to_bytes(text));

    // Both markers share one box, checked before they are built.
    QCheckBox hex;
    hex.setChecked(true);
    QPlainTextEdit plain;
    HexInputMarker plainMarker(&plain, &hex, zeroEnds);
    QLineEdit line;
    HexInputMarker lineMarker(&line, &hex, zeroEnds);
    plain.setPlainText(text);
    // Line edits hold no line breaks, so multi-line rows check only the plain editor.
    if (!text.contains(QLatin1Char('\n')))
        line.setText(text);

    QCOMPARE(plainMarker.markedFrom(), unsentFrom);
    const QStringList tip = plain.toolTip().split(QLatin1Char('\n'));
    QCOMPARE(tip.value(0), QStringLiteral("将发送%1个字节。").arg(bytes));
    // The second tooltip line appears only when something is left unsent.
    QCOMPARE(tip.size(), unsentFrom < 0 ? 1 : 2);
    // An empty reason is contained in any string, so those rows accept whatever the second line
    // says.
    QVERIFY2(tip.value(1).contains(reason), qPrintable(tip.value(1)));
    if (!text.contains(QLatin1Char('\n'))) {
        QCOMPARE(lineMarker.markedFrom(), unsentFrom);
        QCOMPARE(line.toolTip(), plain.toolTip());
    }
}

void TestHexInputMarker::markIsDrawnAndFollowsTheHexBox()
{
    QCheckBox hex;
    QPlainTextEdit plain;
    // A tooltip set before the marker shows whether it is kept in text mode and given back
    // afterwards.
    plain.setToolTip(QStringLiteral("own tip"));
    HexInputMarker plainMarker(&plain, &hex);
    QLineEdit line;
    HexInputMarker lineMarker(&line, &hex);
    plain.resize(300, 80);
    line.resize(300, 30);
    plain.show();
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));

    plain.setPlainText(QStringLiteral("01 02 zz zz zz zz"));
    line.setText(QStringLiteral("01 02 zz zz zz zz"));
    // Text mode: nothing is read as hex, nothing is marked, the box keeps its own tip.
    QCOMPARE(plainMarker.markedFrom(), -1);
    QCOMPARE(tintedPixels(&plain), 0);
    QCOMPARE(tintedPixels(&line), 0);
    QCOMPARE(plain.toolTip(), QStringLiteral("own tip"));

    hex.setChecked(true);
    // "01" and "02" are read; the mark starts at index 6, the first "z".
    QCOMPARE(plainMarker.markedFrom(), 6);
    QCOMPARE(lineMarker.markedFrom(), 6);
    QVERIFY(tintedPixels(&plain) > 50);
    QVERIFY(tintedPixels(&line) > 50);

    // Typing on updates the mark at once; the text itself is never touched.
    line.setCursorPosition(5);
    // With the cursor at 5, backspace removes "2"; inserting "3 0" leaves a lone "0" at index 6
    // followed by a space, so the mark stays at 6.
    line.backspace();
    line.insert(QStringLiteral("3 0"));
    QCOMPARE(line.text(), QStringLiteral("01 03 0 zz zz zz zz"));
    QCOMPARE(lineMarker.markedFrom(), 6);
    line.setText(QStringLiteral("01 02"));
    // "01 02" is read whole, so nothing is marked or tinted.
    QCOMPARE(lineMarker.markedFrom(), -1);
    QCOMPARE(tintedPixels(&line), 0);

    // Turning hex off removes the tint and gives back the widget's own tooltip while the text
    // stays as typed.
    hex.setChecked(false);
    QCOMPARE(tintedPixels(&plain), 0);
    QCOMPARE(plain.toolTip(), QStringLiteral("own tip"));
    QCOMPARE(plain.toPlainText(), QStringLiteral("01 02 zz zz zz zz"));
}

QTEST_MAIN(TestHexInputMarker)
#include "tst_hexinputmarker.moc"
