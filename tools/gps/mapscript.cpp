// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/mapscript.h"

// Trace: "-0012.5" keeps the sign, skips two zeros and gives "-12.5"; "000.5" gives "0.5" because
// the zero before the point is followed by a non-digit; "00" gives "0"; an empty view gives an
// empty string.
QString gpsMapNumber(QStringView degrees)
{
    QString s;
    s.reserve(int(degrees.size()));
    qsizetype i = 0;
    if (i < degrees.size() && degrees[i] == QLatin1Char('-')) {
        s += QLatin1Char('-');
        ++i;
    }
    const auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    // Drop the zeros in front of the whole degrees, keeping the one before the point.
    while (i + 1 < degrees.size() && degrees[i] == QLatin1Char('0') && isDigit(degrees[i + 1]))
        ++i;
    s.append(degrees.data() + i, int(degrees.size() - i));
    return s;
}

namespace MapScript {

QString moveTo(QStringView lon, QStringView lat)
{
    // Longitude comes first here, while trackPoint puts latitude first.
    return QStringLiteral("fixed_position(%1,%2);").arg(gpsMapNumber(lon), gpsMapNumber(lat));
}

QString setZoom(int zoom)
{
    return QStringLiteral("my_setzoom(%1);").arg(zoom);
}

QString setMapType(GpsMapType type)
{
    // Any type other than Hybrid gives the normal map.
    return type == GpsMapType::Hybrid ? QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);")
                                      : QStringLiteral("my_setMapType(BMAP_NORMAL_MAP);");
}

QString trackPoint(QStringView lat, QStringView lon)
{
    return gpsMapNumber(lat) + QLatin1Char(',') + gpsMapNumber(lon);
}

QString addTrackPoints(const std::deque<QString> &points)
{
    // One point is the call it always was.
    if (points.size() == 1)
        return QStringLiteral("gpsTrackAdd(") + points.front() + QStringLiteral(");");
    // Two points "1,2" and "3,4" give "gpsTrackAddMany([[1,2],[3,4]]);": each point is prefixed
    // with ",[", and midRef(1) drops the first comma. With no points the result is
    // "gpsTrackAddMany([]);".
    QString script;
    script.reserve(int(points.size()) * 26 + 24);
    for (const QString &p : points)
        script += QStringLiteral(",[") + p + QLatin1Char(']');
    return QStringLiteral("gpsTrackAddMany([") + script.midRef(1) + QStringLiteral("]);");
}

QString setTrack(const std::deque<GpsFix> &fixes)
{
    QString points;
    points.reserve(int(fixes.size()) * 26 + 16);
    for (const GpsFix &f : fixes) {
        if (!points.isEmpty())
            points += QLatin1Char(',');
        // Unlike trackPoint, which keeps the receiver's digits, this prints the stored doubles
        // with seven decimals; with no fixes it gives "gpsTrackSet([]);".
        points += QLatin1Char('[') + QString::number(f.latitude, 'f', 7) + QLatin1Char(',') +
                  QString::number(f.longitude, 'f', 7) + QLatin1Char(']');
    }
    return QStringLiteral("gpsTrackSet([") + points + QStringLiteral("]);");
}

QString clearTrack()
{
    return QStringLiteral("gpsTrackClear();");
}

} // namespace MapScript
