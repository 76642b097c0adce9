// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/nmeadecoder.h"

#include <deque>

class QIODevice;

// The valid fixes of the session, in the order received, for the GPX export. Bounded like the
// map's trail: past kMaxPoints the oldest go first.
class GpsTrack
{
public:
    static constexpr int kMaxPoints = 100000;

    void add(const GpsFix &fix);
    // A GGA that came after its RMC: the last fix takes the altitude when it is of that time.
    void setAltitude(const QDateTime &utc, double altitude);
    void clear() { m_fixes.clear(); }

    const std::deque<GpsFix> &fixes() const { return m_fixes; }
    int size() const { return int(m_fixes.size()); }
    bool isEmpty() const { return m_fixes.empty(); }

private:
    std::deque<GpsFix> m_fixes;
};

// Writes the fixes as a GPX 1.1 file: one trk with one trkseg, a trkpt per fix with its ele when
// known and its time when the receiver gave a date. creator names the program and its version.
// False when the device refused the bytes.
bool writeGpx(QIODevice *out, const std::deque<GpsFix> &fixes, const QString &creator);
