// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopehistory.h"

#include <QtAlgorithms>

#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct Acc
{
    ScopeChannel::Extremes e;

    void take(double min, double max, qint64 minIndex, qint64 maxIndex)
    {
        // Ties go to the earlier index so the result does not depend on how the range was split.
        if (!e.valid() || min < e.min || (min == e.min && minIndex < e.minIndex)) {
            e.min = min;
            e.minIndex = minIndex;
        }
        if (e.maxIndex < 0 || max > e.max || (max == e.max && maxIndex < e.maxIndex)) {
            e.max = max;
            e.maxIndex = maxIndex;
        }
    }
};

// Four running sums each, so that the additions of neighbouring values do not wait for each other.
ScopeChannel::Sums sumValues(const double *v, qint64 n)
{
    double s[4] = {0, 0, 0, 0};
    double q[4] = {0, 0, 0, 0};
    qint64 c[4] = {0, 0, 0, 0};
    qint64 i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int j = 0; j < 4; ++j) {
            const double x = v[i + j];
            const bool finite = std::fabs(x) <= std::numeric_limits<double>::max();
            const double y = finite ? x : 0.0;
            s[j] += y;
            q[j] += y * y;
            c[j] += finite;
        }
    }
    for (; i < n; ++i) {
        const double x = v[i];
        const bool finite = std::fabs(x) <= std::numeric_limits<double>::max();
        const double y = finite ? x : 0.0;
        s[0] += y;
        q[0] += y * y;
        c[0] += finite;
    }
    ScopeChannel::Sums r;
    r.sum = (s[0] + s[1]) + (s[2] + s[3]);
    r.squares = (q[0] + q[1]) + (q[2] + q[3]);
    r.count = (c[0] + c[1]) + (c[2] + c[3]);
    return r;
}

// Bit j of *above is set where v[j] is finite and above `high`, of *below where it is finite and below
// `low`; width at most 32.
void bandMasks(const double *v, int width, double low, double high, quint32 *above, quint32 *below)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    quint32 a = 0, b = 0;
    int j = 0;
#ifdef __SSE2__
    // Two values a compare: less than half the time of the plain loop below on noise.
    const __m128d hi = _mm_set1_pd(high), lo = _mm_set1_pd(low);
    const __m128d largest = _mm_set1_pd(kLargest), lowest = _mm_set1_pd(-kLargest);
    for (; j + 2 <= width; j += 2) {
        const __m128d x = _mm_loadu_pd(v + j);
        a |= quint32(_mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x, hi), _mm_cmple_pd(x, largest)))) << j;
        b |= quint32(_mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(x, lo), _mm_cmpge_pd(x, lowest)))) << j;
    }
#endif
    for (; j < width; ++j) {
        const double x = v[j];
        a |= quint32((x > high) & (x <= kLargest)) << j;
        b |= quint32((x < low) & (x >= -kLargest)) << j;
    }
    *above = a;
    *below = b;
}

// Of the set bits below `bit`, the highest; -1 if none.
int highestBelow(quint32 bits, int bit)
{
    bits &= (quint32(1) << bit) - 1;
    return bits ? 31 - int(qCountLeadingZeroBits(bits)) : -1;
}

} // namespace

ScopeChannel::Chunk::Chunk()
{
    // Reserved once so that appending never reallocates, and a frame never pays for a copy.
    values.reserve(size_t(kChunkSize));
    for (int l = 1; l <= kLevels; ++l)
        levels[size_t(l)].reserve(size_t(kChunkSize >> (kBlockBits * l)));
}

ScopeChannel::ScopeChannel(qint64 capacity)
{
    setCapacity(capacity);
}

void ScopeChannel::setCapacity(qint64 capacity)
{
    clear();
    const qint64 chunks = qMax<qint64>(2, (capacity + kChunkSize - 1) / kChunkSize);
    m_capacity = chunks * kChunkSize;
}

void ScopeChannel::append(double value)
{
    if (m_count - m_first >= m_capacity) {
        m_chunks.pop_front();
        m_first += kChunkSize;
    }
    const qint64 off64 = (m_count - m_first) & (kChunkSize - 1);
    if (off64 == 0)
        m_chunks.push_back(std::make_unique<Chunk>());
    Chunk &c = *m_chunks.back();
    const quint32 off = quint32(off64);
    c.values.push_back(value);
    const bool finite = std::isfinite(value);
    if (finite) {
        c.sums.sum += value;
        c.sums.squares += value * value;
        ++c.sums.count;
    }
    for (int l = 1; l <= kLevels; ++l) {
        std::vector<Node> &level = c.levels[size_t(l)];
        if ((off & ((1u << (kBlockBits * l)) - 1)) == 0)
            level.push_back(Node{0, 0, kNone, kNone});
        if (!finite)
            continue;
        Node &n = level.back();
        if (n.minAt == kNone || value < n.min) {
            n.min = value;
            n.minAt = off;
        }
        if (n.maxAt == kNone || value > n.max) {
            n.max = value;
            n.maxAt = off;
        }
    }
    ++m_count;
}

void ScopeChannel::clear()
{
    m_chunks.clear();
    ++m_generation;
    m_first = 0;
    m_count = 0;
}

ScopeChannel::Extremes ScopeChannel::extremes(qint64 a, qint64 b) const
{
    Acc acc;
    a = qMax(a, m_first);
    b = qMin(b, m_count - 1);
    if (a > b)
        return acc.e;
    qint64 ci = (a - m_first) >> kChunkBits;
    const qint64 lastChunk = (b - m_first) >> kChunkBits;
    for (; ci <= lastChunk; ++ci) {
        const Chunk &c = *m_chunks[size_t(ci)];
        const qint64 base = m_first + (ci << kChunkBits);
        qint64 lo = qMax(a, base) - base;
        qint64 hi = qMin(b, base + kChunkSize - 1) - base; // inclusive offsets in the chunk
        auto takeNode = [&](const Node &n) {
            if (n.minAt != kNone)
                acc.take(n.min, n.max, base + n.minAt, base + n.maxAt);
        };
        auto takeUnit = [&](int level, qint64 off) {
            if (level == 0) {
                const double v = c.values[size_t(off)];
                if (std::isfinite(v))
                    acc.take(v, v, base + off, base + off);
            } else {
                takeNode(c.levels[size_t(level)][size_t(off >> (kBlockBits * level))]);
            }
        };
        // Climb the levels: at each one, eat single units from both ends until what is left is
        // aligned to the next level's blocks, then go up a level with the aligned middle.
        for (int level = 0; lo <= hi; ++level) {
            if (level == kLevels) {
                takeUnit(level, lo); // lo..hi is the whole chunk here
                break;
            }
            const qint64 unit = qint64(1) << (kBlockBits * level);
            const qint64 next = unit << kBlockBits;
            while (lo <= hi && (lo & (next - 1)) != 0) {
                takeUnit(level, lo);
                lo += unit;
            }
            while (lo <= hi && ((hi + 1) & (next - 1)) != 0) {
                takeUnit(level, hi - unit + 1);
                hi -= unit;
            }
        }
    }
    return acc.e;
}

ScopeChannel::Sums ScopeChannel::sums(qint64 a, qint64 b) const
{
    Sums total;
    a = qMax(a, m_first);
    b = qMin(b, m_count);
    while (a < b) {
        const qint64 off = a - m_first;
        const Chunk &c = *m_chunks[size_t(off >> kChunkBits)];
        const qint64 inChunk = off & (kChunkSize - 1);
        const qint64 n = qMin(b - a, kChunkSize - inChunk);
        const Sums s = n == qint64(c.values.size()) ? c.sums : sumValues(c.values.data() + inChunk, n);
        total.sum += s.sum;
        total.squares += s.squares;
        total.count += s.count;
        a += n;
    }
    return total;
}

ScopeChannel::Rises ScopeChannel::rises(qint64 a, qint64 b, double low, double high) const
{
    constexpr qint64 kBlock = qint64(1) << kBlockBits;
    a = qMax(a, m_first);
    b = qMin(b, m_count);
    Rises r;
    // Before the first value beyond the band the state is unknown; taking it as high is the same for
    // the rises, which need a low first.
    quint32 state = 1;
    qint64 lowSince = -1;
    while (a < b) {
        const qint64 ci = (a - m_first) >> kChunkBits;
        const Chunk &c = *m_chunks[size_t(ci)];
        const qint64 base = m_first + (ci << kChunkBits);
        const double *values = c.values.data();
        const Node *blocks = c.levels[1].data();
        const qint64 stop = qMin(b - base, kChunkSize);
        for (qint64 pos = a - base; pos < stop;) {
            const qint64 blockEnd = qMin(stop, (pos | (kBlock - 1)) + 1);
            const Node &n = blocks[pos >> kBlockBits];
            const bool goesLow = n.minAt != kNone && state == 1 && n.min < low;
            const bool goesHigh = n.maxAt != kNone && state == 0 && n.max > high;
            if (goesLow || goesHigh) {
                const int width = int(blockEnd - pos);
                quint32 above, below;
                bandMasks(values + pos, width, low, high, &above, &below);
                // Bit j of `before` is the state before value j, a carry chain: generated where a
                // value is above, carried on where a value is not below, and the state before the
                // block carried in. The carry out of the top is the state after the block.
                const quint32 keeps = ~below & ((quint32(1) << width) - 1);
                const quint32 before = (keeps + above + state) ^ keeps ^ above;
                const quint32 risesHere = above & ~before;
                const quint32 fallsHere = below & before;
                const qint64 at = base + pos;
                if (risesHere) {
                    const auto fromBefore = [&](int bit) {
                        const int fall = highestBelow(fallsHere, bit);
                        return fall >= 0 ? at + fall : lowSince;
                    };
                    if (r.count == 0) {
                        const int first = int(qCountTrailingZeroBits(risesHere));
                        r.firstAt = at + first;
                        r.firstFrom = fromBefore(first);
                    }
                    const int last = 31 - int(qCountLeadingZeroBits(risesHere));
                    r.lastAt = at + last;
                    r.lastFrom = fromBefore(last);
                    r.count += qPopulationCount(risesHere);
                }
                if (fallsHere)
                    lowSince = at + 31 - int(qCountLeadingZeroBits(fallsHere));
                state = (before >> width) & 1;
            }
            pos = blockEnd;
        }
        a = base + stop;
    }
    return r;
}
