// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/replaypacer.h"

#include <cmath>

namespace {

// Reads exactly n characters as a decimal number and returns -1 as soon as one is not a digit. It
// does not stop at the end of the data, so the caller checks that n characters are there. For
// "35", it gives 3 * 10 + 5 = 35.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

} // namespace

// Works for "$GPRMC,123519.25,..." because only the kind is checked and the talker can be any two
// letters. The example gives 12 * 3600 + 35 * 60 + 19 = 45319 s, which is 45319000 ms, plus 250 ms
// from the fraction, so 45319250.
std::optional<qint64> ReplayPacer::sentenceTime(const QByteArray &line)
{
    const int dollar = line.indexOf('$');
    // "$" + two letters of talker + RMC or GGA + "," + hhmmss
    if (dollar < 0 || line.size() - dollar < 14)
        return std::nullopt;
    const char *s = line.constData() + dollar + 1;
    const QByteArray kind(s + 2, 3);
    if ((kind != "RMC" && kind != "GGA") || s[5] != ',')
        return std::nullopt;
    const char *t = s + 6;
    const int h = digits(t, 2), m = digits(t + 2, 2), sec = digits(t + 4, 2);
    // A seconds value of 60 is accepted so that a leap second still counts as a time.
    if (h < 0 || m < 0 || sec < 0 || h > 23 || m > 59 || sec > 60)
        return std::nullopt;
    qint64 ms = (h * 3600 + m * 60 + sec) * qint64(1000);
    // Fractions of a second, to the millisecond.
    const char *const end = line.constData() + line.size();
    if (t + 6 < end && t[6] == '.') {
        // The fraction digits are weighted 100, 10 and 1 ms in turn. Once the scale reaches 0, any
        // further digits are ignored, so ".123456" adds 123.
        int scale = 100;
        for (const char *f = t + 7; f < end && *f >= '0' && *f <= '9' && scale > 0; ++f, scale /= 10)
            ms += (*f - '0') * scale;
    }
    return ms;
}

qint64 ReplayPacer::scaled(qint64 ms) const
{
    // A speed of 0 or less means no waiting at all. Otherwise the result is rounded, so 1000 ms at
    // speed 3 gives 333.
    return m_speed <= 0 ? 0 : qint64(std::llround(double(ms) / m_speed));
}

void ReplayPacer::restart()
{
    m_first = true;
    m_last.reset();
}

// The first line is never waited for. A timed line waits for the difference between its clock and
// the last timed line's clock.
qint64 ReplayPacer::delayBefore(const QByteArray &line)
{
    if (!line.contains('$'))
        return 0;
    const bool first = m_first;
    m_first = false;
    const std::optional<qint64> time = sentenceTime(line);
    if (!time) {
        // In the burst of the last timed line, or still before any time.
        return first || m_last ? 0 : scaled(kUntimedGapMs);
    }
    if (!m_last) {
        m_last = time;
        return first ? 0 : scaled(kUntimedGapMs);
    }
    qint64 gap = *time - *m_last;
    // Handles a clock that passes midnight: from 23:59:59 (86399000) to 00:00:01 (1000) the gap is
    // -86398000, which is below -43200000, so adding a day gives 2000.
    if (gap < -kDayMs / 2)
        gap += kDayMs; // past midnight
    m_last = time;
    if (gap < 0 || gap > kMaxGapMs)
        return 0;
    return scaled(gap);
}
