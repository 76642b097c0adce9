// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopestats.h"

#include <cmath>

namespace scope {

void spanIndices(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis, qint64 *a,
                 qint64 *b)
{
    double i1 = axis.index(x1);
    double i2 = axis.index(x2);
    if (i1 > i2)
        std::swap(i1, i2);
    *a = channel.firstIndex();
    *b = channel.count();
    if (!(i1 <= i2)) { // NaN
        *b = *a;
        return;
    }
    // Compared before converting, so no bound far outside the held range overflows an index.
    if (i1 > double(*a))
        *a = i1 >= double(*b) ? *b : qint64(std::ceil(i1));
    if (i2 < double(*b - 1))
        *b = i2 < double(*a) ? *a : qint64(std::floor(i2)) + 1;
}

namespace {

// Where the signal went above `level` on its way up to sample k: between the last finite value at or
// below the level before k and the finite value after it, linearly. Sample `from` lies below the
// level, so the search ends there at the latest.
double risingCrossing(const ScopeChannel &channel, qint64 k, qint64 from, double level)
{
    qint64 above = k;
    for (qint64 i = k - 1; i >= from; --i) {
        const double v = channel.value(i);
        if (!std::isfinite(v))
            continue;
        if (v <= level) {
            const double w = channel.value(above);
            return double(i) + double(above - i) * (level - v) / (w - v);
        }
        above = i;
    }
    return double(k);
}

} // namespace

Statistics statistics(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis)
{
    Statistics st;
    qint64 a, b;
    spanIndices(channel, x1, x2, axis, &a, &b);
    if (a >= b)
        return st;
    const ScopeChannel::Extremes e = channel.extremes(a, b - 1);
    if (!e.valid())
        return st;
    const ScopeChannel::Sums total = channel.sums(a, b);
    st.count = total.count;
    st.min = e.min;
    st.max = e.max;
    st.peakToPeak = e.max - e.min;
    st.mean = total.sum / double(total.count);
    st.rms = std::sqrt(total.squares / double(total.count));
    // Rounding can put the mean of a constant a hair outside its only value.
    st.mean = qBound(st.min, st.mean, st.max);
    if (!(st.peakToPeak > 0) || !std::isfinite(st.peakToPeak))
        return st;

    const double high = st.mean + kHysteresis * st.peakToPeak;
    const double low = st.mean - kHysteresis * st.peakToPeak;
    const ScopeChannel::Rises rises = channel.rises(a, b, low, high);
    if (rises.count >= 3) {
        // Only the first and the last crossing are placed between samples: the count needs none.
        const double first = risingCrossing(channel, rises.firstAt, rises.firstFrom, st.mean);
        const double last = risingCrossing(channel, rises.lastAt, rises.lastFrom, st.mean);
        st.periods = int(rises.count - 1);
        st.frequency = axis.frequency(double(st.periods) / (last - first));
    }
    return st;
}

CursorSpan cursorSpan(double x1, double x2)
{
    CursorSpan s;
    s.dx = x2 - x1;
    if (s.dx != 0)
        s.inverseDx = 1.0 / s.dx;
    return s;
}

CursorValues cursorValues(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis)
{
    auto at = [&](double x) {
        const double i = std::floor(axis.index(x) + 0.5);
        if (!(i >= double(channel.firstIndex()) && i < double(channel.count())))
            return kNoValue;
        const double v = channel.value(qint64(i));
        return std::isfinite(v) ? v : kNoValue;
    };
    CursorValues c;
    c.y1 = at(x1);
    c.y2 = at(x2);
    c.dy = c.y2 - c.y1;
    return c;
}

} // namespace scope
