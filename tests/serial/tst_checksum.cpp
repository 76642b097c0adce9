// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/checksum.h"
#include "common/conversions.h"

#include <QtTest>

// Data-driven test: each row names a checksum kind, the input bytes and the bytes expected after
// them, written as hex text.
class TestChecksum : public QObject
{
    Q_OBJECT
private slots:
    void wireBytes_data();
    void wireBytes();
};

void TestChecksum::wireBytes_data()
{
    // The kind travels as an int and is cast back to Checksum in wireBytes.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("appended"); // as the send boxes write hex

    const QByteArray check("123456789");
    // The catalogue's check values, in the byte order each is sent.
    QTest::newRow("SUM-8 check") << int(Checksum::Sum8) << check << "DD";
    QTest::newRow("XOR-8 check") << int(Checksum::Xor8) << check << "31";
    QTest::newRow("CRC-8 check") << int(Checksum::Crc8) << check << "F4";
    // The check value 0x4B37 goes out low byte first, as 37 4B; the CCITT-FALSE and CRC-32 rows
    // below are sent high byte first.
    QTest::newRow("CRC-16/MODBUS check, low byte first") << int(Checksum::Crc16Modbus) << check << "37 4B";
    QTest::newRow("CRC-16/CCITT-FALSE check") << int(Checksum::Crc16CcittFalse) << check << "29 B1";
    QTest::newRow("CRC-32 check") << int(Checksum::Crc32) << check << "CB F4 39 26";
    // Frames of real protocols.
    QTest::newRow("Modbus RTU: read ten holding registers of unit 1")
        << int(Checksum::Crc16Modbus) << hex_text_to_bytes(QStringLiteral("01 03 00 00 00 0A")) << "C5 CD";
    QTest::newRow("Modbus RTU: write one register of unit 17")
        << int(Checksum::Crc16Modbus) << hex_text_to_bytes(QStringLiteral("11 06 00 01 00 03")) << "9A 9B";
    // Sums wrap, and nothing in gives each algorithm's starting value (after its final step).
    QTest::newRow("SUM-8 wraps") << int(Checksum::Sum8) << QByteArray("\xFF\x02", 2) << "01";
    QTest::newRow("CRC-16/MODBUS of nothing") << int(Checksum::Crc16Modbus) << QByteArray() << "FF FF";
    QTest::newRow("CRC-16/CCITT-FALSE of nothing")
        << int(Checksum::Crc16CcittFalse) << QByteArray() << "FF FF";
    // CRC-32 starts at FFFFFFFF and its final XOR with FFFFFFFF turns an empty input into 00 00 00
    // 00.
    QTest::newRow("CRC-32 of nothing") << int(Checksum::Crc32) << QByteArray() << "00 00 00 00";
    // None appends nothing, so the expected text is empty.
    QTest::newRow("none") << int(Checksum::None) << check << "";
}

void TestChecksum::wireBytes()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, data);
    QFETCH(QString, appended);
    const Checksum k = Checksum(kind);
    // bytes_to_hex_text puts a space after every byte, so the trailing one is trimmed before
    // comparing.
    QCOMPARE(bytes_to_hex_text(checksumBytes(k, data)).trimmed(), appended);
    // withChecksum must be the data followed by exactly the bytes checksumBytes gives.
    QCOMPARE(withChecksum(k, data), data + checksumBytes(k, data));
    // Only None may have an empty name.
    QCOMPARE(checksumName(k).isEmpty(), k == Checksum::None);
}

QTEST_MAIN(TestChecksum)
#include "tst_checksum.moc"
