// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/nmeadecoder.h"

#include <QString>
#include <QStringView>

#include <deque>

enum class GpsMapType { Normal, Hybrid };

// The map page's calls, as script text: MapView sends them, and nothing else in the program writes
// script for the page. Positions are signed decimal-degree texts ("-004.3470466"); the page is
// given them without the leading zeros of the whole degrees ("-4.3470466").
namespace MapScript {
QString moveTo(QStringView lon, QStringView lat); // fixed_position(lon,lat);
QString setZoom(int zoom);                        // my_setzoom(z);
QString setMapType(GpsMapType type);              // my_setMapType(BMAP_NORMAL_MAP); or (BMAP_HYBRID_MAP)
// One trail point as gpsTrackAddMany() takes it inside its brackets: "lat,lon".
QString trackPoint(QStringView lat, QStringView lon);
// gpsTrackAdd(p); for one point, else gpsTrackAddMany([[p],[p],...]);
QString addTrackPoints(const std::deque<QString> &points);
QString setTrack(const std::deque<GpsFix> &fixes); // gpsTrackSet([[lat,lon],...]);
QString clearTrack();                              // gpsTrackClear();
} // namespace MapScript

// A signed decimal-degree text as a number the map page reads: leading zeros of the whole degrees
// dropped, one kept ("004.3470466" gives "4.3470466", "-00.5000000" gives "-0.5000000").
QString gpsMapNumber(QStringView degrees);
