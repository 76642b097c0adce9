// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopetrigger.h"

#include <cmath>

// Unchanged settings return here, so repeating the same settings neither re-arms nor forgets the
// window shown.
void ScopeTrigger::setSettings(const Settings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    // Hysteresis is kept finite and non-negative: NaN or an infinity becomes 0, and -0.5 becomes
    // 0.
    m_settings.hysteresis = std::isfinite(settings.hysteresis) ? qMax(0.0, settings.hysteresis) : 0.0;
    arm();
}

void ScopeTrigger::arm()
{
    // Clearing m_shown drops the hold-off. m_restart makes the next scan take the edge state from
    // the sample before it. An m_lastTriggerMs of -1 lets the next update restart the Auto timer
    // from its own clock.
    m_state = m_settings.mode == Off ? Idle : Armed;
    m_shown = -1;
    m_restart = true;
    m_lastTriggerMs = -1;
}

ScopeTrigger::View ScopeTrigger::windowAt(qint64 k) const
{
    View v;
    v.show = true;
    v.triggerIndex = k;
    // The trigger sample sits a quarter of the width from the left edge: width 100 and k 500 give
    // [475, 575].
    v.left = double(k) - pre();
    v.right = v.left + m_width;
    return v;
}

// Rising edges of x are falling edges of -x: the falling scan runs on negated values and level.
template <bool Rising> void ScopeTrigger::scan(const ScopeChannel &channel, qint64 from, double holdOffEnd)
{
    const double sign = Rising ? 1.0 : -1.0;
    const double level = sign * m_settings.level;
    const double armBelow = level - m_settings.hysteresis;
    const bool first = m_settings.mode == Single;
    if (m_restart) {
        m_restart = false;
        // At the oldest sample held there is no sample before, so `before` is NaN; NaN compares
        // false, so the edge starts disarmed.
        const double before = from > channel.firstIndex() ? sign * channel.value(from - 1) : NAN;
        m_armedEdge = before < armBelow || (m_settings.hysteresis == 0 && before < level);
    }
    bool armed = m_armedEdge;
    qint64 found = m_found;
    // In Single mode the first crossing found ends the scan. Otherwise each later crossing
    // overwrites `found`, so the latest one wins.
    channel.forEachSpan(from, channel.count(), [&](const double *v, qint64 index, qint64 n) {
        if (first && found >= 0)
            return;
        for (qint64 i = 0; i < n; ++i) {
            const double x = sign * v[i];
            if (armed) {
                if (x >= level) {
                    armed = false;
                    // A crossing inside the shown window still disarms, so the signal must fall
                    // back below armBelow before a later crossing counts. With m_shown 500 and
                    // width 100 the hold-off ends at 575: a crossing at 575 is ignored, one at 576
                    // counts.
                    if (double(index + i) > holdOffEnd) {
                        found = index + i;
                        if (first)
                            return;
                    }
                }
            } else if (x < armBelow || (x < level && m_settings.hysteresis == 0)) {
                armed = true;
            }
        }
    });
    m_armedEdge = armed;
    m_found = found;
}

ScopeTrigger::View ScopeTrigger::update(const ScopeChannel *channels, int channelCount, qint64 nowMs)
{
    View view;
    const int c = m_settings.channel;
    if (m_settings.mode == Off || c < 0 || c >= channelCount) {
        if (m_settings.mode == Off)
            m_state = Idle;
        return view;
    }
    const ScopeChannel &channel = channels[c];
    if (channel.generation() != m_generation) {
        // Cleared: the indices start again, and so does everything that refers to them.
        m_generation = channel.generation();
        m_next = 0;
        // A Stopped capture stays stopped across a clear.
        if (m_state != Stopped)
            arm();
    }
    if (m_lastTriggerMs < 0)
        m_lastTriggerMs = nowMs;
    const qint64 count = channel.count();
    if (m_state == Stopped) {
        // While stopped, samples are marked seen, so a later arm() only scans samples arriving
        // after it.
        m_next = count;
        return view;
    }
    if (m_next < channel.firstIndex()) {
        m_next = channel.firstIndex();
        // Samples before m_next were dropped from the history, so the edge state is taken anew
        // from the oldest sample held.
        m_restart = true;
    }
    const double holdOffEnd =
        m_shown >= 0 ? double(m_shown) - pre() + m_width : -std::numeric_limits<double>::infinity();
    m_found = -1;
    if (m_settings.mode == Single && m_shown >= 0) {
        // Captured: only waiting for the window to fill.
    } else if (m_settings.edge == Rising) {
        scan<true>(channel, m_next, holdOffEnd);
    } else {
        scan<false>(channel, m_next, holdOffEnd);
    }
    // Marks every held sample as seen.
    m_next = count;

    if (m_found >= 0) {
        view = windowAt(m_found);
        m_shown = m_found;
        m_state = Triggered;
        m_lastTriggerMs = nowMs;
    } else if (m_settings.mode == Auto && nowMs - m_lastTriggerMs >= kAutoAfterMs) {
        view.show = true;
        view.right = double(count - 1);
        view.left = view.right - m_width;
        m_state = FreeRunning;
    }
    // Single pauses once the newest index reaches the window's right edge: trigger 500 and width
    // 100 pause when count - 1 >= 575.
    if (m_settings.mode == Single && m_shown >= 0 && double(count - 1) >= double(m_shown) - pre() + m_width) {
        view.pause = true;
        m_state = Stopped;
    }
    return view;
}
