// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

// When each line of a recorded NMEA log is due when it is played again: at the pace of the
// receiver's own clock (the UTC times of its RMC and GGA sentences), divided by the speed.
//
// A receiver sends a burst of sentences per fix, most of them without a time: a line without one
// goes right after the line before, in the same burst. Lines before the first time (a receiver
// still searching, or a log that has none at all) go at ten a second, divided by the speed. The
// clock may pass midnight; a time that goes back or jumps forward by more than kMaxGapMs (a
// receiver setting its clock, a pause in the recording) is not waited for. Lines that hold no
// sentence (comments, blank lines) are never waited for.
class ReplayPacer
{
public:
    static constexpr int kUntimedGapMs = 100;
    static constexpr qint64 kMaxGapMs = 5 * 60 * 1000;
    static constexpr qint64 kDayMs = 24 * 3600 * 1000;

    // speed: 1 for the receiver's own pace, 2 for twice as fast...; 0 for as fast as possible.
    explicit ReplayPacer(double speed = 1)
        : m_speed(speed)
    {
    }

    // Milliseconds to wait before this line, after the line before it.
    qint64 delayBefore(const QByteArray &line);
    // From the first line again.
    void restart();

    // The time of day in a line's RMC or GGA sentence, in milliseconds, if it has one.
    static std::optional<qint64> sentenceTime(const QByteArray &line);

private:
    qint64 scaled(qint64 ms) const;

    double m_speed;
    bool m_first = true;
    std::optional<qint64> m_last; // the receiver's clock at the last timed line
};
