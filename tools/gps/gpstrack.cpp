// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/gpstrack.h"

#include <QIODevice>
#include <QXmlStreamWriter>

// Appends at the back and then trims the front, so the deque holds the newest kMaxPoints fixes:
// the 100001st fix pushes out the first and the size stays at 100000.
void GpsTrack::add(const GpsFix &fix)
{
    m_fixes.push_back(fix);
    if (m_fixes.size() > size_t(kMaxPoints))
        m_fixes.pop_front();
}

void GpsTrack::setAltitude(const QDateTime &utc, double altitude)
{
    // Only the newest fix can take the altitude, and only when its time is exactly the given one;
    // on an empty track or a time that differs, nothing changes.
    if (!m_fixes.empty() && m_fixes.back().utc == utc)
        m_fixes.back().altitude = altitude;
}

namespace {

// Nine decimals keep every digit a receiver gives (minutes to six decimals are 1.7e-8 degrees).
QString degrees(double v)
{
    return QString::number(v, 'f', 9);
}

QString isoUtc(const QDateTime &t)
{
    // Milliseconds are written only when there are some: 12:00:05.250 gives "12:00:05.250Z" and
    // 12:00:05.000 gives "12:00:05Z"; the time is turned to UTC first so the Z suffix is true.
    const QString format =
        t.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ") : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
    return t.toUTC().toString(format);
}

} // namespace

bool writeGpx(QIODevice *out, const std::deque<GpsFix> &fixes, const QString &creator)
{
    QXmlStreamWriter x(out);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(1);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("gpx"));
    x.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    x.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    x.writeAttribute(QStringLiteral("creator"), creator);
    x.writeAttribute(
        QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("schemaLocation"),
        QStringLiteral("http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd"));
    x.writeStartElement(QStringLiteral("trk"));
    x.writeStartElement(QStringLiteral("trkseg"));
    for (const GpsFix &f : fixes) {
        x.writeStartElement(QStringLiteral("trkpt"));
        x.writeAttribute(QStringLiteral("lat"), degrees(f.latitude));
        x.writeAttribute(QStringLiteral("lon"), degrees(f.longitude));
        // The schema wants ele before time.
        if (f.altitude)
            x.writeTextElement(QStringLiteral("ele"), QString::number(*f.altitude, 'f', 3));
        if (f.utc.isValid())
            x.writeTextElement(QStringLiteral("time"), isoUtc(f.utc));
        x.writeEndElement();
    }
    // writeEndDocument closes the trkseg, trk and gpx elements still open, and any device write
    // error shows up once in hasError.
    x.writeEndDocument();
    return !x.hasError();
}
