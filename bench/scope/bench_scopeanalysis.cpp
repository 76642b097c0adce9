// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's measurements over a long history (tools/car/scopestats.h, scopefft.h,
// scopetrigger.h):
//
//   bench_scopeanalysis [samples]          (default 2^20 samples per channel)
//
// Statistics: all eight channels (noisy sines of different periods, one sample in 100 a gap) over
// the whole history, as the page asks for them when the view shows everything, and of white noise
// (the most crossings of the mean the frequency can meet). Spectrum: the largest
// transform (2^20 samples, the view's newest) the first time (FFTW plans) and again (plan reused).
// Trigger: a flood of frames in bursts of 1 000, an update in Normal mode after each, on a square wave
// with a crossing every 100 samples. Times are the best and the mean of ten rounds.
#include "tools/car/scopefft.h"
#include "tools/car/scopestats.h"
#include "tools/car/scopetrigger.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

namespace {

constexpr int kChannels = 8;
constexpr int kRounds = 10;

struct Times
{
    double best = std::numeric_limits<double>::infinity();
    double sum = 0;
    int n = 0;
    void add(double ms)
    {
        best = qMin(best, ms);
        sum += ms;
        ++n;
    }
};

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 samples = argc > 1 ? std::atoll(argv[1]) : qint64(1) << 20;
    std::unique_ptr<ScopeChannel[]> channels(new ScopeChannel[kChannels]);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 20);
    for (qint64 i = 0; i < samples; ++i)
        for (int c = 0; c < kChannels; ++c)
            channels[c].append(i % 100 == 7
                                   ? std::numeric_limits<double>::quiet_NaN()
                                   : 1000 * std::sin(2 * M_PI * double(i) / (50 + 13 * c)) + noise(random));
    const ScopeAxis axis{10000};
    const double x1 = axis.x(0), x2 = axis.x(double(samples - 1));

    Times stats;
    scope::Statistics last;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < kChannels; ++c)
            last = scope::statistics(channels[c], x1, x2, axis);
        stats.add(msSince(t));
    }
    std::printf("statistics, %d channels x %lld samples: best %.2f ms, mean %.2f ms (channel 8: mean %.3f, "
                "RMS %.2f, %.4f Hz against %.4f)\n",
                kChannels, samples, stats.best, stats.sum / stats.n, last.mean, last.rms, last.frequency,
                axis.rate / (50 + 13 * (kChannels - 1)));

    // The worst case for the frequency: white noise crosses the band around its mean every few
    // samples.
    {
        std::unique_ptr<ScopeChannel[]> noisy(new ScopeChannel[kChannels]);
        std::uniform_real_distribution<double> uniform(-1, 1);
        for (qint64 i = 0; i < samples; ++i)
            for (int c = 0; c < kChannels; ++c)
                noisy[c].append(uniform(random));
        Times times;
        for (int r = 0; r < kRounds; ++r) {
            QElapsedTimer t;
            t.start();
            for (int c = 0; c < kChannels; ++c)
                last = scope::statistics(noisy[c], x1, x2, axis);
            times.add(msSince(t));
        }
        std::printf("statistics of white noise, %d channels x %lld samples: best %.2f ms, mean %.2f ms "
                    "(%d periods in channel 8)\n",
                    kChannels, samples, times.best, times.sum / times.n, last.periods);
    }

    ScopeSpectrum spectrum;
    QElapsedTimer t;
    t.start();
    const ScopeSpectrum::Result &first = spectrum.compute(channels[0], x1, x2, axis);
    const double firstMs = msSince(t);
    Times again;
    for (int r = 0; r < kRounds; ++r) {
        t.start();
        spectrum.compute(channels[0], x1, x2, axis);
        again.add(msSince(t));
    }
    std::printf("spectrum of %d samples: first %.2f ms (with planning), again best %.2f ms, mean %.2f ms "
                "(peak %.3f Hz at %.1f dB)\n",
                first.size, firstMs, again.best, again.sum / again.n, first.peakFrequency, first.peakDb);

    // The flood: one more channel that receives bursts as a 10 ms poll delivers them.
    const qint64 flood = 10 * samples;
    ScopeChannel square(flood);
    ScopeTrigger trigger;
    trigger.setSettings({ScopeTrigger::Normal, 0, ScopeTrigger::Rising, 0.5, 0.1});
    trigger.setWidth(400);
    qint64 shown = 0;
    double triggerNs = 0;
    for (qint64 i = 0; i < flood;) {
        for (int k = 0; k < 1000; ++k, ++i)
            square.append(i % 100 < 50 ? 1.0 : 0.0);
        t.start();
        shown += trigger.update(&square, 1, i / 1000).show;
        triggerNs += double(t.nsecsElapsed());
    }
    std::printf("trigger on a flood of %lld samples in bursts of 1000: %.1f M samples/s, %.1f ns per update, "
                "%lld windows shown\n",
                flood, double(flood) / triggerNs * 1e3, triggerNs / double(flood / 1000), shown);
    return 0;
}
