// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopefft.h"

#include "tools/car/scopestats.h"

#include <cmath>
#include <mutex>

#include <fftw3.h>

namespace {

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex &plannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

ScopeSpectrum::ScopeSpectrum() = default;

ScopeSpectrum::~ScopeSpectrum()
{
    release();
}

void ScopeSpectrum::release()
{
    std::lock_guard<std::mutex> guard(plannerLock());
    if (m_plan)
        fftw_destroy_plan(static_cast<fftw_plan>(m_plan));
    fftw_free(m_buffer);
    m_plan = nullptr;
    m_buffer = nullptr;
    m_size = 0;
}

void ScopeSpectrum::prepare(int size)
{
    if (size == m_size)
        return;
    release();
    std::lock_guard<std::mutex> guard(plannerLock());
    // In place: the n samples go in, n / 2 + 1 complex bins come out over them.
    m_buffer = fftw_alloc_real(size_t(size / 2 + 1) * 2);
    // Measuring plans would cost seconds at the largest sizes; the estimate is within a small factor.
    m_plan = fftw_plan_dft_r2c_1d(size, m_buffer, reinterpret_cast<fftw_complex *>(m_buffer), FFTW_ESTIMATE);
    m_size = size;
    // The window's first quarter, 0.5 - 0.5 cos(2 pi i / size) for i up to size / 4; the other
    // quarters are its mirror images.
    m_quarterWindow.resize(size_t(size / 4 + 1));
    const double step = 2 * M_PI / size;
    for (int i = 0; i <= size / 4; ++i)
        m_quarterWindow[size_t(i)] = 0.5 - 0.5 * std::cos(step * i);
}

void ScopeSpectrum::applyWindow()
{
    const int n = m_size, quarter = n / 4, half = n / 2;
    const double *q = m_quarterWindow.data();
    double *x = m_buffer;
    for (int i = 0; i <= quarter; ++i)
        x[i] *= q[i];
    for (int i = quarter + 1; i <= half; ++i)
        x[i] *= 1 - q[half - i];
    for (int i = half + 1; i < half + quarter; ++i)
        x[i] *= 1 - q[i - half];
    for (int i = half + quarter; i < n; ++i)
        x[i] *= q[n - i];
}

const ScopeSpectrum::Result &ScopeSpectrum::compute(const ScopeChannel &channel, double x1, double x2,
                                                    const ScopeAxis &axis)
{
    Result &r = m_result;
    r.size = 0;
    r.gaps = 0;
    r.db.clear();
    r.peakFrequency = r.peakDb = std::numeric_limits<double>::quiet_NaN();
    qint64 a, b;
    scope::spanIndices(channel, x1, x2, axis, &a, &b);
    const qint64 available = qMin(b - a, qint64(1) << kMaxLog2);
    if (available < 4)
        return r;
    int n = 4;
    while (qint64(n) * 2 <= available)
        n *= 2;
    a = b - n;

    double sum = 0;
    qint64 finite = 0;
    channel.forEachSpan(a, b, [&](const double *v, qint64, qint64 count) {
        for (qint64 i = 0; i < count; ++i) {
            const bool ok = std::isfinite(v[i]);
            sum += ok ? v[i] : 0.0;
            finite += ok;
        }
    });
    if (finite == 0)
        return r;
    const double mean = sum / double(finite);

    prepare(n);
    double *in = m_buffer;
    channel.forEachSpan(a, b, [&](const double *v, qint64 index, qint64 count) {
        double *to = in + (index - a);
        for (qint64 i = 0; i < count; ++i)
            to[i] = std::isfinite(v[i]) ? v[i] : mean;
    });
    applyWindow();
    fftw_execute(static_cast<fftw_plan>(m_plan));

    r.size = n;
    r.firstIndex = a;
    r.gaps = n - finite;
    r.binWidth = axis.frequency(1.0 / n);
    const int bins = n / 2 + 1;
    r.db.resize(size_t(bins));
    const fftw_complex *out = reinterpret_cast<const fftw_complex *>(m_buffer);
    // The window's sum is n / 2: a bin of a sine of amplitude A holds A n / 4, of a constant C n / 2.
    const double sineScale = 4.0 / n;
    const double floorPower = std::pow(10.0, kFloorDb / 10);
    for (int k = 0; k < bins; ++k) {
        const double scale = (k == 0 || k == bins - 1) ? sineScale / 2 : sineScale;
        const double power = (out[k][0] * out[k][0] + out[k][1] * out[k][1]) * scale * scale;
        r.db[size_t(k)] = 10 * std::log10(qMax(power, floorPower));
    }

    int peak = -1;
    for (int k = 2; k < bins; ++k) {
        const double d = r.db[size_t(k)];
        if (d < r.db[size_t(k - 1)] || (k + 1 < bins && d < r.db[size_t(k + 1)]))
            continue;
        if (peak < 0 || d > r.db[size_t(peak)])
            peak = k;
    }
    if (peak >= 0) {
        // A tone at bin peak + d (|d| <= 1/2) puts W(d) = sinc(d) / (1 - d^2) of its level into the
        // bin under the Hann window, and its larger neighbour holds (1 + |d|) / (2 - |d|) of the bin.
        const auto amplitude = [&r](int k) { return std::pow(10.0, r.db[size_t(k)] / 20); };
        const double centre = amplitude(peak);
        const double left = amplitude(peak - 1);
        const double right = peak + 1 < bins ? amplitude(peak + 1) : 0.0;
        const double ratio = qMax(left, right) / centre;
        double d = qBound(0.0, (2 * ratio - 1) / (1 + ratio), 0.5);
        if (right < left)
            d = -d;
        double gain = 1;
        if (d != 0)
            gain = std::sin(M_PI * d) / (M_PI * d) / (1 - d * d);
        r.peakFrequency = (peak + d) * r.binWidth;
        r.peakDb = r.db[size_t(peak)] - 20 * std::log10(gain);
    }
    return r;
}
