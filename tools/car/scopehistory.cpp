// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopehistory.h"

#include <cmath>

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
