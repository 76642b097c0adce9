// SPDX-License-Identifier: GPL-3.0-or-later
// Oscilloscope samples and channel summaries.
//
// Every input is first read as a sample payload of each type and compared with a plain decode
// (the host is little-endian, so a byte copy is the wire value). Then it is read as a program for
// one channel: appends of single values and of long runs, clears and range queries. Each query is
// compared with a brute-force scan of the same values, and so are the changes of a band walk.
#include "fuzzsupport.h"

#include "tests/support/plainrises.h"
#include "tools/car/scopehistory.h"
#include "tools/car/scopesamples.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the plain decode below is a byte copy");

namespace {

template <typename T> double plainDecode(const uchar *payload, int index)
{
    T v;
    std::memcpy(&v, payload + size_t(index) * sizeof(T), sizeof(T));
    return double(v);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename T> void checkIntegerType(const uchar *payload, int size, int type)
{
    FUZZ_CHECK(scope::sampleSize(type) == int(sizeof(T)));
    for (int i = 0; i < size / int(sizeof(T)); ++i) {
        const double got = scope::decodeSample(reinterpret_cast<const char *>(payload), type, i);
        T raw;
        std::memcpy(&raw, payload + size_t(i) * sizeof(T), sizeof(T));
        FUZZ_CHECK(got == double(raw) && T(got) == raw); // exact
    }
}

template <typename T> void checkFloatType(const uchar *payload, int size, int type)
{
    FUZZ_CHECK(scope::sampleSize(type) == int(sizeof(T)));
    for (int i = 0; i < size / int(sizeof(T)); ++i) {
        const double got = scope::decodeSample(reinterpret_cast<const char *>(payload), type, i);
        FUZZ_CHECK(sameBits(got, plainDecode<T>(payload, i))); // NaN payloads and signs included
    }
}

void checkSamples(const uint8_t *data, size_t size)
{
    const int n = int(qMin(size, size_t(4096)));
    // Exactly the payload's bytes, so that reading past the last whole value is caught.
    std::unique_ptr<uchar[]> payload(new uchar[size_t(n)]);
    std::memcpy(payload.get(), data, size_t(n));
    checkIntegerType<int8_t>(payload.get(), n, scope::Int8);
    checkIntegerType<uint8_t>(payload.get(), n, scope::UInt8);
    checkIntegerType<int16_t>(payload.get(), n, scope::Int16);
    checkIntegerType<uint16_t>(payload.get(), n, scope::UInt16);
    checkIntegerType<int32_t>(payload.get(), n, scope::Int32);
    checkIntegerType<uint32_t>(payload.get(), n, scope::UInt32);
    checkFloatType<float>(payload.get(), n, scope::Float);
    checkFloatType<double>(payload.get(), n, scope::Double);
    for (int type : {-1, 8, 255, -2147483647 - 1})
        FUZZ_CHECK(scope::sampleSize(type) == 0);
}

double valueOf(InputReader &in)
{
    const uint8_t kind = in.byte();
    switch (kind % 8) {
    case 0:
        return double(int8_t(in.byte()));
    case 1:
        return std::numeric_limits<double>::quiet_NaN();
    case 2:
        return kind & 8 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    case 3:
        return kind & 8 ? -0.0 : 0.0;
    case 4: {
        const uint64_t bits = in.u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 5: {
        const double edge[] = {
            std::numeric_limits<double>::max(),        -std::numeric_limits<double>::max(),
            std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::lowest(),     std::numeric_limits<double>::min()};
        return edge[in.byte() % 6];
    }
    default:
        return double(int16_t(in.u16()));
    }
}

// The channel's contract restated over a plain list of every value since the last clear.
struct Model
{
    qint64 capacity = 0;
    qint64 first = 0;
    std::vector<double> values;

    void append(double v)
    {
        if (qint64(values.size()) - first >= capacity)
            first += ScopeChannel::kChunkSize;
        values.push_back(v);
    }

    ScopeChannel::Extremes extremes(qint64 a, qint64 b) const
    {
        ScopeChannel::Extremes e;
        const qint64 from = qMax(a, first), to = qMin(b, qint64(values.size()) - 1);
        for (qint64 k = from; k <= to; ++k) {
            const double v = values[size_t(k)];
            if (!std::isfinite(v))
                continue;
            if (e.minIndex < 0 || v < e.min) {
                e.min = v;
                e.minIndex = k;
            }
            if (e.maxIndex < 0 || v > e.max) {
                e.max = v;
                e.maxIndex = k;
            }
        }
        return e;
    }
};

qint64 queryEnd(InputReader &in, qint64 count)
{
    const uint32_t r = in.u32();
    switch (r % 16) {
    case 0:
        return std::numeric_limits<qint64>::min();
    case 1:
        return std::numeric_limits<qint64>::max();
    case 2: // near a chunk boundary
        return qint64((r >> 4) % 4) * ScopeChannel::kChunkSize + qint64((r >> 8) % 33) - 16;
    default:
        return qint64((r >> 4) % uint32_t(count + 32)) - 16;
    }
}

void checkChannel(InputReader &in)
{
    const uint8_t cap = in.byte();
    // Capacities of two and three chunks let the long runs below reach the point where the oldest
    // chunk is dropped; the default one is never reached here.
    const qint64 capacityArg = cap % 4 == 0 ? ScopeChannel::kDefaultCapacity : qint64(cap) * 1021;
    ScopeChannel ch(capacityArg);
    Model m;
    m.capacity = qMax<qint64>(2, (capacityArg + ScopeChannel::kChunkSize - 1) / ScopeChannel::kChunkSize) *
                 ScopeChannel::kChunkSize;
    FUZZ_CHECK(ch.capacity() == m.capacity);

    // A bound on work per input: a few full chunks of appends and a few brute-force scans.
    qint64 appendBudget = 3 * ScopeChannel::kChunkSize + 4096;
    int queries = 12;
    for (int op = 0; op < 256 && in.remaining() > 0; ++op) {
        const uint8_t code = in.byte();
        switch (code % 8) {
        case 0:
        case 1:
        case 2:
            if (appendBudget-- > 0) {
                const double v = valueOf(in);
                ch.append(v);
                m.append(v);
            }
            break;
        case 3: {
            // A run of values: constant, rising, falling or scattered, with gaps of NaN.
            // Mostly short; a long one (up to two chunks) when the code's top bit is set.
            const qint64 n =
                qMin<qint64>(appendBudget, code & 0x80 ? 1 + in.u16() + in.byte() * 256 : 1 + in.byte());
            appendBudget -= n;
            const double base = valueOf(in);
            const uint8_t shape = in.byte();
            const uint8_t nanEvery = in.byte();
            uint32_t x = in.u32() | 1;
            for (qint64 i = 0; i < n; ++i) {
                double v = base;
                switch (shape % 4) {
                case 1:
                    v = base + double(i);
                    break;
                case 2:
                    v = base - double(i);
                    break;
                case 3:
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    v = double(int16_t(x)) / double(1 + (shape >> 2));
                    break;
                default:
                    break;
                }
                if (nanEvery > 1 && i % nanEvery == 0)
                    v = std::numeric_limits<double>::quiet_NaN();
                ch.append(v);
                m.append(v);
            }
            break;
        }
        case 4: {
            const quint64 generation = ch.generation();
            ch.clear();
            m.values.clear();
            m.first = 0;
            FUZZ_CHECK(ch.generation() != generation);
            break;
        }
        default: {
            if (queries-- <= 0)
                break;
            const qint64 count = qint64(m.values.size());
            const qint64 a = queryEnd(in, count), b = queryEnd(in, count);
            const ScopeChannel::Extremes got = ch.extremes(a, b), want = m.extremes(a, b);
            FUZZ_CHECK(got.valid() == want.valid());
            if (want.valid()) {
                FUZZ_CHECK(got.minIndex == want.minIndex && got.maxIndex == want.maxIndex);
                FUZZ_CHECK(sameBits(got.min, want.min) && sameBits(got.max, want.max));
            }
            // The rises through a band between two levels (mostly values held, in either order).
            double levels[2];
            for (double &level : levels) {
                level = valueOf(in);
                const uint16_t pick = in.u16();
                if (pick % 4 != 0 && count > m.first)
                    level = m.values[size_t(m.first + qint64(pick) % (count - m.first))];
            }
            if (levels[1] < levels[0])
                std::swap(levels[0], levels[1]);
            const ScopeChannel::Rises rises = ch.rises(a, b, levels[0], levels[1]);
            const ScopeChannel::Rises expected = plainRises(m.values, m.first, a, b, levels[0], levels[1]);
            FUZZ_CHECK(rises.count == expected.count && rises.firstAt == expected.firstAt &&
                       rises.firstFrom == expected.firstFrom && rises.lastAt == expected.lastAt &&
                       rises.lastFrom == expected.lastFrom);
            // The sums: whole chunks from the sums kept while appending, the ends counted.
            const ScopeChannel::Sums sums = ch.sums(a, b);
            qint64 finite = 0;
            double sum = 0, scale = 0;
            for (qint64 k = qMax(a, m.first); k < qMin(b, count); ++k)
                if (std::isfinite(m.values[size_t(k)])) {
                    ++finite;
                    sum += m.values[size_t(k)];
                    scale += std::fabs(m.values[size_t(k)]);
                }
            FUZZ_CHECK(sums.count == finite);
            FUZZ_CHECK(!std::isfinite(scale) || std::fabs(sums.sum - sum) <= 1e-9 * scale);
            // The spans of [a, b) are the values held there, in order and each once.
            qint64 next = qMax(a, m.first);
            ch.forEachSpan(a, b, [&](const double *v, qint64 index, qint64 n) {
                FUZZ_CHECK(index == next && n > 0 && n <= ScopeChannel::kChunkSize);
                for (qint64 i = 0; i < n; ++i)
                    FUZZ_CHECK(sameBits(v[i], m.values[size_t(index + i)]));
                next += n;
            });
            FUZZ_CHECK(next == qMax(qMax(a, m.first), qMin(b, count)));
            // The values at the ends of the range held are the ones appended there.
            for (qint64 k : {a, b, m.first, count - 1})
                if (k >= m.first && k < count)
                    FUZZ_CHECK(sameBits(ch.value(k), m.values[size_t(k)]));
            break;
        }
        }
        FUZZ_CHECK(ch.count() == qint64(m.values.size()));
        FUZZ_CHECK(ch.firstIndex() == m.first);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkSamples(data, size);
    InputReader in(data, size);
    checkChannel(in);
    return 0;
}
