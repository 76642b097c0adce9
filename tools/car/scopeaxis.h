// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

// The oscilloscope's x axis: sample indices, or seconds once the sample rate is known. Sample k lies
// at x = k (or k / rate seconds); frequencies are in cycles per sample (or Hz).
struct ScopeAxis
{
    double rate = 0; // samples per second; 0, or anything not positive and finite, means none

    bool timed() const { return rate > 0 && std::isfinite(rate); }
    double x(double index) const { return timed() ? index / rate : index; }
    double index(double x) const { return timed() ? x * rate : x; }
    double frequency(double cyclesPerSample) const
    {
        return timed() ? cyclesPerSample * rate : cyclesPerSample;
    }
};
