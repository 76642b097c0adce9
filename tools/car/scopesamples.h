#pragma once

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

} // namespace scope
