// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Sample values of the oscilloscope's frames. A frame carries one value per channel, all of one
// type, little-endian whatever the host's byte order.
namespace scope {

enum SampleType {
    Int8 = 0,
    UInt8 = 1,
    Int16 = 2,
    UInt16 = 3,
    Int32 = 4,
    UInt32 = 5,
    Float = 6,
    Double = 7,
};

// Bytes per value for the type codes 0..7; 0 for any other code.
int sampleSize(int type);

// Value `index` of a payload of `type` values, as a double. Every type converts exactly; NaN and
// infinities come through as they are.
double decodeSample(const char *payload, int type, int index);

// Room formatSample needs at most.
constexpr int kMaxSampleChars = 32;

// A value as text, as the board meant it: integer types as integers, "float" and "double" values as
// the shortest text that reads back to the same float or double, NaN as "nan", infinities as "inf"
// and "-inf". The history keeps no type per value (the type can change between opens), so a value
// that the type's form cannot carry exactly is written as the shortest double instead.
// Writes at most kMaxSampleChars characters to out and returns the end; no terminating zero.
char *formatSample(char *out, double value, int type);
QString sampleText(double value, int type);

} // namespace scope
