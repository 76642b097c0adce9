#include "tools/car/scopesamples.h"

#include <cstdint>
#include <cstring>

namespace scope {

namespace {

template <typename U> U littleEndian(const char *p)
{
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i)
        v |= U(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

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
    static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return type >= 0 && type < 8 ? sizes[type] : 0;
}

double decodeSample(const char *payload, int type, int index)
{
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

} // namespace scope
