// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The checksums a send may carry after its bytes, with the catalogue parameters of each (so that
// over "123456789" they give the standard check values: CRC-8 F4, CRC-16/MODBUS 4B37,
// CRC-16/CCITT-FALSE 29B1, CRC-32 CBF43926).
enum class Checksum {
    None,
    Sum8,            // the bytes' sum, modulo 256
    Xor8,            // the bytes xored together
    Crc8,            // poly 0x07, init 0x00, not reflected, no final xor
    Crc16Modbus,     // poly 0x8005 reflected, init 0xFFFF; low byte first, as Modbus RTU sends it
    Crc16CcittFalse, // poly 0x1021, init 0xFFFF, not reflected, no final xor
    Crc32,           // poly 0x04C11DB7 reflected, init and final xor 0xFFFFFFFF
};

// The checksum's value over the bytes.
quint32 checksumValue(Checksum kind, const QByteArray &bytes);
// The bytes that follow the data on the wire: CRC-16/MODBUS low byte first, every other checksum
// of more than one byte high byte first; nothing for None.
QByteArray checksumBytes(Checksum kind, const QByteArray &bytes);
// The data with its checksum after it.
QByteArray withChecksum(Checksum kind, const QByteArray &bytes);
// The catalogue name ("CRC-16/MODBUS"); "" for None.
QString checksumName(Checksum kind);
