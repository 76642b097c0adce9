// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/checksum.h"

namespace {

// Works most significant bit first: each byte is xored into the register, then each of eight left
// shifts that pushes out a set top bit xors in 0x07. The register starts at 0 and gets no final
// xor.
quint8 crc8(const QByteArray &bytes)
{
    quint8 crc = 0x00;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    }
    return crc;
}

// The reflected form shifts right and xors 0xA001, which is 0x8005 with its bits reversed,
// whenever the bit dropped off the low end was 1. Each byte therefore goes into the low eight
// bits.
quint16 crc16Modbus(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// The register shifts left, so each byte is xored into its high eight bits; the quint16 casts
// throw away the bit shifted out.
quint16 crc16CcittFalse(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// 0xEDB88320 is 0x04C11DB7 with its bits reversed, so this is the reflected form; the final xor
// inverts every bit.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc ^ 0xFFFFFFFF;
}

// The number of bytes the checksum takes on the wire. The return after the switch gives 0 for a
// value outside the enum.
int widthOf(Checksum kind)
{
    switch (kind) {
    case Checksum::None:
        return 0;
    case Checksum::Sum8:
    case Checksum::Xor8:
    case Checksum::Crc8:
        return 1;
    case Checksum::Crc16Modbus:
    case Checksum::Crc16CcittFalse:
        return 2;
    case Checksum::Crc32:
        return 4;
    }
    return 0;
}

} // namespace

quint32 checksumValue(Checksum kind, const QByteArray &bytes)
{
    switch (kind) {
    case Checksum::None:
        return 0;
    case Checksum::Sum8: {
        quint8 sum = 0;
        // The quint8 cast wraps the sum modulo 256: 0xFF plus 0x02 gives 0x01.
        for (const char c : bytes)
            sum = quint8(sum + quint8(c));
        return sum;
    }
    case Checksum::Xor8: {
        quint8 x = 0;
        for (const char c : bytes)
            x ^= quint8(c);
        return x;
    }
    case Checksum::Crc8:
        return crc8(bytes);
    case Checksum::Crc16Modbus:
        return crc16Modbus(bytes);
    case Checksum::Crc16CcittFalse:
        return crc16CcittFalse(bytes);
    case Checksum::Crc32:
        return crc32(bytes);
    }
    return 0;
}

QByteArray checksumBytes(Checksum kind, const QByteArray &bytes)
{
    const quint32 value = checksumValue(kind, bytes);
    const int width = widthOf(kind);
    // None has width 0, so the array is empty and withChecksum returns the data unchanged.
    QByteArray out(width, '\0');
    for (int i = 0; i < width; ++i) {
        // Modbus RTU sends its CRC low byte first; the others go most significant byte first.
        const int shift = kind == Checksum::Crc16Modbus ? 8 * i : 8 * (width - 1 - i);
        out[i] = char((value >> shift) & 0xFF);
    }
    return out;
}

QByteArray withChecksum(Checksum kind, const QByteArray &bytes)
{
    return bytes + checksumBytes(kind, bytes);
}

QString checksumName(Checksum kind)
{
    switch (kind) {
    case Checksum::None:
        return QString();
    case Checksum::Sum8:
        return QStringLiteral("SUM-8");
    case Checksum::Xor8:
        return QStringLiteral("XOR-8");
    case Checksum::Crc8:
        return QStringLiteral("CRC-8");
    case Checksum::Crc16Modbus:
        return QStringLiteral("CRC-16/MODBUS");
    case Checksum::Crc16CcittFalse:
        return QStringLiteral("CRC-16/CCITT-FALSE");
    case Checksum::Crc32:
        return QStringLiteral("CRC-32");
    }
    return QString();
}
