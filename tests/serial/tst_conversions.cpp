// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/conversions.h"

#include <QtTest>

#include <iconv.h>

class TestConversions : public QObject
{
    Q_OBJECT
private slots:
    void hexTextToBytes_data();
    void hexTextToBytes();
    void hexRenderingAndZeroBytes();
    void chineseRoundTrip();
    void everyScalarValueMatchesIconv();
    void streamDecoderCarriesSplitCharacters();
};

void TestConversions::hexTextToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("one pair") << "1A" << QByteArray("\x1A");
    QTest::newRow("mixed case") << "1a2B" << QByteArray("\x1A\x2B");
    QTest::newRow("spaces everywhere") << "   1A    2B  " << QByteArray("\x1A\x2B");
    QTest::newRow("trailing digit dropped") << "1A2" << QByteArray("\x1A");
    QTest::newRow("space as low digit") << "1 A" << QByteArray();
    QTest::newRow("comma stops") << "1A,2B" << QByteArray("\x1A");
    QTest::newRow("0x prefix stops") << "0x1A" << QByteArray();
    QTest::newRow("line break stops") << "11 22\n33" << QByteArray("\x11\x22");
    QTest::newRow("tab stops") << "11\t22" << QByteArray("\x11");
    QTest::newRow("chinese stops") << QString::fromUtf8("FF中00") << QByteArray("\xFF");
    QTest::newRow("all values") << "00 7f 80 Ff" << QByteArray("\x00\x7F\x80\xFF", 4);
}

void TestConversions::hexTextToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(hex_text_to_bytes(text), bytes);
}

void TestConversions::hexRenderingAndZeroBytes()
{
    QCOMPARE(bytes_to_hex_text(QByteArray("\x00\x0F\xA0\xFF", 4)), QStringLiteral("00 0F A0 FF "));
    QCOMPARE(bytes_to_hex_text(QByteArray()), QString());
    QCOMPARE(bytes_to_text(QByteArray("AB\0C", 4)), QStringLiteral("AB"));
    QCOMPARE(bytes_to_text(QByteArray("\0AB", 3)), QString());
    QCOMPARE(text_to_bytes(QString()), QByteArray());
}

void TestConversions::chineseRoundTrip()
{
    const QString zhong = QString::fromUtf8("中");
    QCOMPARE(text_to_bytes(zhong), QByteArray("\xD6\xD0"));
    QCOMPARE(bytes_to_text(QByteArray("\xD6\xD0")), zhong);
    // Each call decodes its own bytes: half a character does not come back as the character.
    QVERIFY(bytes_to_text(QByteArray("\xD6")) != zhong);
}

// Compares our encoding of every Unicode scalar value with glibc's, an independent implementation,
// and checks that decoding gives the character back.
void TestConversions::everyScalarValueMatchesIconv()
{
    iconv_t cd = iconv_open("GB18030", "UTF-32LE");
    QVERIFY(cd != iconv_t(-1));
    int mismatches = 0;
    QStringList firstMismatches;
    for (uint cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // Not QString::fromUcs4, which takes U+FEFF for a byte-order mark and drops it.
        const QString text = QChar::requiresSurrogates(cp)
                                 ? QString(QChar(QChar::highSurrogate(cp))) + QChar(QChar::lowSurrogate(cp))
                                 : QString(QChar(cp));
        const QByteArray ours = text_to_bytes(text);

        char out[16];
        char *in = reinterpret_cast<char *>(&cp);
        size_t inLeft = 4, outLeft = sizeof out;
        char *outPtr = out;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const QByteArray theirs = r == size_t(-1) ? QByteArray() : QByteArray(out, int(sizeof out - outLeft));
        iconv(cd, nullptr, nullptr, nullptr, nullptr);

        // Where glibc has no code (private-use characters that gave theirs away), a round trip must hold.
        const bool same =
            (theirs.isEmpty() ? !ours.isEmpty() : ours == theirs) && bytes_to_text(ours) == text;
        if (!same) {
            ++mismatches;
            if (firstMismatches.size() < 10)
                firstMismatches << QStringLiteral("U+%1 ours %2 glibc %3")
                                       .arg(cp, 4, 16, QLatin1Char('0'))
                                       .arg(QString::fromLatin1(ours.toHex()))
                                       .arg(QString::fromLatin1(theirs.toHex()));
        }
    }
    iconv_close(cd);
    if (mismatches)
        qWarning() << mismatches << "mismatches, first:" << firstMismatches;
    QCOMPARE(mismatches, 0);
}

void TestConversions::streamDecoderCarriesSplitCharacters()
{
    Gb18030StreamDecoder d;
    const QByteArray text = text_to_bytes(QString::fromUtf8("串口调试"));
    QString shown;
    for (char c : text)
        shown += d.decode(QByteArray(1, c));
    QCOMPARE(shown, QString::fromUtf8("串口调试"));

    // A zero byte hides the rest of its chunk and a cut character before it is not carried over.
    QCOMPARE(d.decode(QByteArray("\xD6", 1)), QString());
    QCOMPARE(d.decode(QByteArray("\0XY", 3)), QString());
    QCOMPARE(d.decode(QByteArray("\xD6\xD0", 2)), QString::fromUtf8("中"));
    // A four-byte sequence cut after its second byte.
    const QByteArray four = text_to_bytes(QString::fromUcs4(U"\U0001F600", 1));
    QCOMPARE(four.size(), 4);
    const QString firstHalf = d.decode(four.left(2));
    QCOMPARE(firstHalf + d.decode(four.mid(2)), QString::fromUcs4(U"\U0001F600", 1));
}

QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
