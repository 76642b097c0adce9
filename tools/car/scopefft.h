// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/car/scopeaxis.h"
#include "tools/car/scopehistory.h"

#include <limits>
#include <vector>

// Magnitude spectrum of one oscilloscope channel over a span of x.
//
// The transform takes the newest 2^k samples of the span, the largest power of two that fits, at
// most 2^kMaxLog2 and at least 4, weighted with a (periodic) Hann window. Levels are in dB against a
// sine of amplitude 1: a sine of amplitude A centred on a bin reads 20 log10(A) dB there, a constant
// C reads 20 log10(|C|) dB at 0; nothing reads below kFloorDb. Gaps (NaN) and infinities in the
// samples are replaced by the mean of the finite ones before the window, so a gap adds no step and
// no DC of its own; a span with no finite value gives no spectrum.
//
// The peak is the strongest bin from 2 up (bins 0 and 1 are within the main lobe of DC, where an
// offset leaks) that is at least as high as its neighbours. Its frequency and level are refined from
// the ratio of its larger neighbour to it, which for one tone under the Hann window gives the tone's
// frequency and amplitude exactly.
//
// FFTW's plan and buffer for the last size are kept and reused while the size stays (the transform
// runs in place, and a quarter of the window is kept: at 2^20 they take 8 and 2 MiB). Plans are
// made under a lock, so units on different threads do not race in FFTW's planner; one unit is used
// by one thread at a time.
class ScopeSpectrum
{
public:
    static constexpr int kMaxLog2 = 20;
    static constexpr double kFloorDb = -400;

    struct Result
    {
        int size = 0;           // samples transformed; 0: no spectrum (too few finite samples)
        qint64 firstIndex = 0;  // index of the first of them
        qint64 gaps = 0;        // non-finite samples among them
        double binWidth = 0;    // frequency step between bins: Hz when the axis is timed
        std::vector<double> db; // size / 2 + 1 levels, bin k at frequency k * binWidth
        double peakFrequency = std::numeric_limits<double>::quiet_NaN();
        double peakDb = std::numeric_limits<double>::quiet_NaN();
    };

    ScopeSpectrum();
    ~ScopeSpectrum();
    ScopeSpectrum(const ScopeSpectrum &) = delete;
    ScopeSpectrum &operator=(const ScopeSpectrum &) = delete;

    // The spectrum of the channel's values with x in [x1, x2]. The result stays valid until the next
    // call.
    const Result &compute(const ScopeChannel &channel, double x1, double x2, const ScopeAxis &axis);

private:
    void prepare(int size);
    void release();
    void applyWindow();

    int m_size = 0;
    double *m_buffer = nullptr; // m_size samples in, then m_size / 2 + 1 complex bins out
    void *m_plan = nullptr;
    std::vector<double> m_quarterWindow;
    Result m_result;
};
