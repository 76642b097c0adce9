// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/car/scopeaxis.h"
#include "tools/car/scopehistory.h"

#include <limits>

// Measurements of one oscilloscope channel over a span of x (the range the plot shows), and the
// read-out between two cursors.
//
// Spans are in the axis's units: the samples whose x lies in [x1, x2] (either order) take part.
// Gaps (NaN) and infinities are left out of every figure: they have no size to add or compare.
namespace scope {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct Statistics
{
    qint64 count = 0; // finite values in the span; every figure below is NaN when there are none
    double min = kNoValue;
    double max = kNoValue;
    double mean = kNoValue;
    double rms = kNoValue; // root of the mean square, the mean included
    double peakToPeak = kNoValue;
    // Repetition of the signal: whole periods between its first and last rising crossing of the mean,
    // over the x distance between them, in cycles per sample or Hz. A crossing only counts once the
    // signal has gone beyond the mean by kHysteresis of the peak-to-peak value on both sides, so
    // noise around the mean does not add crossings. NaN for fewer than two periods.
    double frequency = kNoValue;
    int periods = 0;
};

// Part of the peak-to-peak value the signal must reach above and below the mean for a crossing.
constexpr double kHysteresis = 0.1;

// Indices [*a, *b) of the samples held with x in [x1, x2] (either order); empty for a NaN bound.
void spanIndices(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis, qint64 *a,
                 qint64 *b);

// The statistics of the channel's values with x in [x1, x2]: one pass over the values, and for the
// frequency a walk that skips, by the channel's summaries, the blocks where the signal stays on one
// side of the band.
Statistics statistics(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis);

// The distance between two cursors, and its inverse (Hz when the axis is timed; NaN when the cursors
// coincide).
struct CursorSpan
{
    double dx = kNoValue;
    double inverseDx = kNoValue;
};
CursorSpan cursorSpan(double x1, double x2);

// A channel's values at two cursors (the sample nearest each x, halves up) and their difference, y2
// - y1. A value is NaN where the channel holds no value at that x or has a gap there.
struct CursorValues
{
    double y1 = kNoValue;
    double y2 = kNoValue;
    double dy = kNoValue;
};
CursorValues cursorValues(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis);

} // namespace scope
