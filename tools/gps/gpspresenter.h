// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/nmeadecoder.h"

#include <QCoreApplication>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The texts the GPS tab shows about the receiver, one label each.
enum class GpsLabel {
    Latitude,         // "30.3353900N"
    LatitudeDegrees,  // "=30°20.1234'N"
    Longitude,        // "120.5094633E"
    LongitudeDegrees, // "=120°30.5678'E"
    UtcDate,          // "2013年05月01日"
    UtcTime,          // "08时15分30.250秒"
    BeijingDate,      // Beijing time, same patterns
    BeijingTime,
    SpeedMs,          // "10.000m/s"
    SpeedKmh,         // "=36.0km/h"
    Altitude,         // "56.1米"
    SatellitesUsed,   // satellites in use
    SatellitesInView, // satellites in view
    FixMode,          // "未定位", "2D定位", "3D定位"
};
constexpr int kGpsLabelCount = int(GpsLabel::FixMode) + 1;

// Texts for the labels; a label without one keeps what it shows.
class GpsLabelTexts
{
public:
    std::optional<QString> &operator[](GpsLabel l) { return m_texts[size_t(l)]; }
    const std::optional<QString> &operator[](GpsLabel l) const { return m_texts[size_t(l)]; }
    bool isEmpty() const;
    // Takes every text that newer has.
    void update(const GpsLabelTexts &newer);
    bool operator==(const GpsLabelTexts &o) const { return m_texts == o.m_texts; }
    bool operator!=(const GpsLabelTexts &o) const { return !(*this == o); }

private:
    std::array<std::optional<QString>, kGpsLabelCount> m_texts;
};

// The texts around the numbers of the date, time and height labels, in the interface's language
// ("2013年05月01日", "08时15分30.250秒", "56.1米" in Chinese): date[0] year date[1] month date[2] day
// date[3], and the same for hours, minutes and seconds.
struct GpsUnits
{
    std::array<QString, 4> date, time;
    QString metres;
    static GpsUnits translated();
};

// Makes the label texts of a receiver's facts, and remembers every text given so far.
class GpsPresenter
{
    Q_DECLARE_TR_FUNCTIONS(GpsPresenter)

public:
    // The texts one fact gives; empty for the facts no label shows (cycles, the track's).
    GpsLabelTexts present(const GpsFact &fact);
    // Every text given so far (what the labels show, leaving their form defaults aside).
    const GpsLabelTexts &labels() const { return m_labels; }

private:
    GpsUnits m_units = GpsUnits::translated();
    GpsLabelTexts m_labels;
};

// "=", the degree digits, "°", the minutes as received, "'", the hemisphere: "=30°20.1234'N".
// Meant for fields gps_coord_text() accepts.
QString gpsDegreesMinutesText(QStringView field, QStringView hemisphere);
