// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <array>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

// The values of one oscilloscope channel since the last clear, with a summary pyramid that answers
// "lowest and highest value in [a, b]" without visiting every value.
//
// Values live in chunks of kChunkSize. Inside a chunk, level L (1..kLevels) keeps one summary per
// block of 16^L values; the top level summarises the whole chunk. Appending touches one summary per
// level and never moves stored values, so a frame costs the same after ten samples or ten million.
// A range query costs O(16 * kLevels) per partially covered chunk plus one step per whole chunk.
//
// The store is bounded: once `capacity` values are held, the oldest chunk is dropped before the next
// value goes in. Indices keep counting from the last clear, so the values still held are drawn at the
// same x as before; only the oldest kChunkSize disappear from the left end.
class ScopeChannel
{
public:
    static constexpr int kBlockBits = 4; // 16 entries per summary block
    static constexpr int kLevels = 4;
    static constexpr int kChunkBits = kBlockBits * kLevels;
    static constexpr qint64 kChunkSize = qint64(1) << kChunkBits; // 65 536 values
    // 2^24 values (about 4.8 hours of the fastest sample frames a 115 200 baud link can carry):
    // 128 MiB of values plus 25 MiB of summaries per full channel.
    static constexpr qint64 kDefaultCapacity = qint64(1) << 24;

    // Lowest and highest finite value of a range and where they first occur. NaN and infinities never
    // become an extreme: they cannot be scaled or drawn as a vertical extent.
    struct Extremes
    {
        double min = 0;
        double max = 0;
        qint64 minIndex = -1;
        qint64 maxIndex = -1;
        bool valid() const { return minIndex >= 0; }
    };

    // Sums over the finite values of a range (NaN and infinities left out, as for the extremes).
    struct Sums
    {
        double sum = 0;
        double squares = 0;
        qint64 count = 0;
    };

    // capacity is rounded up to whole chunks, at least two.
    explicit ScopeChannel(qint64 capacity = kDefaultCapacity);

    void append(double value);
    void clear();
    // Clears and bounds the store anew (rounded as in the constructor).
    void setCapacity(qint64 capacity);

    // Values appended since the last clear (the index the next value gets).
    qint64 count() const { return m_count; }
    // Index of the oldest value still held (0 until the capacity is first reached).
    qint64 firstIndex() const { return m_first; }
    qint64 capacity() const { return m_capacity; }
    // Changes on every clear: values at an index seen before may differ after it.
    quint64 generation() const { return m_generation; }
    // k must lie in [firstIndex(), count()).
    double value(qint64 k) const
    {
        const qint64 off = k - m_first;
        return m_chunks[size_t(off >> kChunkBits)]->values[size_t(off & (kChunkSize - 1))];
    }
    // Extremes of the values with indices in [a, b]; the range is clipped to the values held.
    Extremes extremes(qint64 a, qint64 b) const;
    // Sums of the values with indices in [a, b) (clipped to those held). Whole chunks answer from
    // sums kept as values arrive, so only the partly covered chunks at the ends are read.
    Sums sums(qint64 a, qint64 b) const;

    // The rising crossings of a band: the values with indices in [a, b) (clipped to those held) read
    // as a signal with hysteresis, low from a finite value below `low` on and high from a finite value
    // above `high` on (low <= high). A rise is a change to high after the signal has been low; each
    // comes with the index of the value where it went low before it.
    struct Rises
    {
        qint64 count = 0;
        qint64 firstAt = -1;   // the value above `high` of the first rise
        qint64 firstFrom = -1; // the value below `low` that began the low stretch before it
        qint64 lastAt = -1;
        qint64 lastFrom = -1;
    };
    // Blocks of 16 values whose summary shows that they cannot change the state are skipped whole,
    // so the walk reads about a sixteenth of the values where the signal stays on one side. Elsewhere
    // a block becomes two bit masks (above, below) and the state through it is the carry chain of
    // one addition, so noise that crosses the band every few values costs no branch per value.
    Rises rises(qint64 a, qint64 b, double low, double high) const;

    // Calls f(const double *values, qint64 index, qint64 n) for the values with indices in [a, b)
    // clipped to those held: one contiguous piece per chunk, in index order, index being that of
    // values[0]. For passes over many values that value(k) would make pay per access.
    template <class F> void forEachSpan(qint64 a, qint64 b, F &&f) const
    {
        a = qMax(a, m_first);
        b = qMin(b, m_count);
        while (a < b) {
            const qint64 off = a - m_first;
            const qint64 inChunk = off & (kChunkSize - 1);
            const qint64 n = qMin(b - a, kChunkSize - inChunk);
            f(m_chunks[size_t(off >> kChunkBits)]->values.data() + inChunk, a, n);
            a += n;
        }
    }

private:
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    struct Node
    {
        double min;
        double max;
        quint32 minAt; // offset in the chunk; kNone while the block holds no finite value
        quint32 maxAt;
    };
    struct Chunk
    {
        Chunk();
        std::vector<double> values;
        std::array<std::vector<Node>, kLevels + 1> levels; // levels[0] unused
        Sums sums;
    };

    std::deque<std::unique_ptr<Chunk>> m_chunks;
    qint64 m_capacity;
    qint64 m_first = 0;
    qint64 m_count = 0;
    quint64 m_generation = 0;
};
