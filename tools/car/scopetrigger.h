// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/car/scopehistory.h"

#include <limits>

// The oscilloscope's trigger: decides, as samples arrive, which window of x the plot shows.
//
// A trigger is a crossing of `level` by the trigger channel in the chosen direction: rising when a
// value at or above the level follows values below level - hysteresis, falling the other way round
// (gaps never cross). The window is `width` samples wide with the trigger sample a quarter of the
// width from its left edge. A shown window holds the trigger off until the signal has filled it:
// only crossings after its right edge count, so each window is seen whole before the next replaces
// it.
//
//   Off     never moves the view (the page follows the newest samples as without a trigger).
//   Normal  shows the latest crossing among the new samples; without one the view stays.
//   Auto    as Normal, but once no crossing has come for kAutoAfterMs, every update shows the newest
//           samples (free run) until one does.
//   Single  shows the first crossing after arming and asks for a pause once its window is full;
//           then nothing more until armed again.
//
// "New" samples are those the previous update had not seen; after arm() or a change of the settings
// only crossings among samples from then on count. The unit holds no samples and no timer: the caller
// passes the channels and a clock reading in milliseconds to each update, so a flood of frames costs
// one pass over the trigger channel's new values.
class ScopeTrigger
{
public:
    enum Mode { Off, Auto, Normal, Single };
    enum Edge { Rising, Falling };
    enum State {
        Idle,        // Off
        Armed,       // waiting for a crossing
        Triggered,   // showing a crossing's window
        FreeRunning, // Auto without a crossing for a while
        Stopped,     // Single has captured its window
    };
    static constexpr qint64 kAutoAfterMs = 1000;

    struct Settings
    {
        Mode mode = Off;
        int channel = 0;
        Edge edge = Rising;
        double level = 0;
        double hysteresis = 0; // >= 0, in the channel's units
        bool operator==(const Settings &o) const
        {
            return mode == o.mode && channel == o.channel && edge == o.edge && level == o.level &&
                   hysteresis == o.hysteresis;
        }
        bool operator!=(const Settings &o) const { return !(*this == o); }
    };

    // What the caller does with the view after an update.
    struct View
    {
        bool show = false; // move the x range to [left, right] (sample indices)
        double left = 0;
        double right = 0;
        qint64 triggerIndex = -1; // the sample that crossed; -1 in a free run
        bool pause = false;       // Single's window is full: pause the plot now
    };

    // A changed setting arms the trigger anew.
    void setSettings(const Settings &settings);
    const Settings &settings() const { return m_settings; }
    // Width of the window in samples (the plot's x width); a shown window keeps its trigger sample.
    void setWidth(double samples) { m_width = qMax(samples, 1.0); }
    double width() const { return m_width; }

    // Forgets the shown window and waits for a crossing among the samples from now on; after Single
    // has stopped, captures once more.
    void arm();
    State state() const { return m_state; }

    // Looks at the samples that arrived since the last update. channels[settings().channel] is the
    // trigger channel (with fewer channels nothing triggers); nowMs is a monotonic clock.
    View update(const ScopeChannel *channels, int channelCount, qint64 nowMs);

private:
    template <bool Rising> void scan(const ScopeChannel &channel, qint64 from, double holdOffEnd);
    double pre() const { return m_width / 4; }
    View windowAt(qint64 k) const;

    Settings m_settings;
    double m_width = 100;
    State m_state = Idle;
    // Where the next update starts looking; -1: at the oldest sample held.
    qint64 m_next = 0;
    quint64 m_generation = 0;
    bool m_armedEdge = false; // the signal has been beyond the level on the side an edge starts from
    bool m_restart = true;    // the edge state is to be taken anew from the sample before m_next
    qint64 m_shown = -1;      // trigger sample of the window shown
    qint64 m_found = -1;      // crossing found by the current scan
    qint64 m_lastTriggerMs = -1;
};
