// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopesamples.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace scope {

namespace {

// Builds the value from sizeof(U) bytes, byte i shifted left by 8 * i, so the payload reads the
// same whatever the host's byte order.
template <typename U> U littleEndian(const char *p)
{
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i)
        v |= U(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Copying through memcpy reads the same bits as T, giving the two's-complement or IEEE meaning of
// the unsigned pattern without a pointer cast.
template <typename T, typename U> T reinterpretBits(U bits)
{
    static_assert(sizeof(T) == sizeof(U), "same width");
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

int sampleSize(int type)
{
    // Indexed by the SampleType codes, so the order must follow the enum.
    static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return type >= 0 && type < 8 ? sizes[type] : 0;
}

double decodeSample(const char *payload, int type, int index)
{
    // For an unknown type the size is 0, so p is the payload itself and the default case returns 0
    // without reading it.
    const char *p = payload + index * sampleSize(type);
    switch (type) {
    case Int8:
        return reinterpretBits<int8_t>(littleEndian<uint8_t>(p));
    case UInt8:
        return littleEndian<uint8_t>(p);
    case Int16:
        return reinterpretBits<int16_t>(littleEndian<uint16_t>(p));
    case UInt16:
        return littleEndian<uint16_t>(p);
    case Int32:
        return reinterpretBits<int32_t>(littleEndian<uint32_t>(p));
    case UInt32:
        return littleEndian<uint32_t>(p);
    case Float:
        return reinterpretBits<float>(littleEndian<uint32_t>(p));
    case Double:
        return reinterpretBits<double>(littleEndian<uint64_t>(p));
    default:
        return 0;
    }
}

char *formatSample(char *out, double value, int type)
{
    char *const end = out + kMaxSampleChars;
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        if (value < 0)
            *out++ = '-';
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    switch (type) {
    case Float: {
        const float f = float(value);
        // A value decoded from a Float payload passes this test and gets the shortest float text;
        // 0.1 held as a double does not, and falls through to the double text.
        if (double(f) == value)
            return std::to_chars(out, end, f).ptr;
        break;
    }
    case Double:
        break;
    default:
        // 2^63 bounds what fits a qint64; -0 has no integer form and keeps its sign as a double.
        if (value == std::trunc(value) && std::fabs(value) < 9.2e18 && !(value == 0 && std::signbit(value)))
            return std::to_chars(out, end, qint64(value)).ptr;
        break;
    }
    return std::to_chars(out, end, value).ptr;
}

QString sampleText(double value, int type)
{
    char text[kMaxSampleChars];
    // formatSample writes no terminating zero, so the length comes from the returned end.
    return QString::fromLatin1(text, int(formatSample(text, value, type) - text));
}

} // namespace scope
