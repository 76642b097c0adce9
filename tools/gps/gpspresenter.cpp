// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/gpspresenter.h"

#include <initializer_list>

namespace {

// The texts before %1, between %1 and %2, between %2 and %3 and after %3.
std::array<QString, 4> aroundNumbers(const QString &format)
{
    // Each marker is searched for after the one before it. For example, "%1年%2月%3日" gives {"",
    // "年", "月", "日"}. A format that lacks a marker, or has them out of order, falls back to {"",
    // "-", "-", ""}, so a date reads "2013-05-01".
    std::array<QString, 4> parts;
    int from = 0;
    for (int i = 0; i < 3; ++i) {
        const QString marker = QLatin1Char('%') + QString::number(i + 1);
        const int at = format.indexOf(marker, from);
        if (at < 0)
            return {QString(), QStringLiteral("-"), QStringLiteral("-"), QString()};
        parts[i] = format.mid(from, at - from);
        from = at + marker.size();
    }
    parts[3] = format.mid(from);
    return parts;
}

// Appends v with at least width digits, zeros in front.
void appendNumber(QString &s, int v, int width)
{
    // The digits are put in backwards, lowest first, and then read out from the end. For example,
    // v = 5 with width 2 gives "50" in buf, which is appended as "05". The callers here ask for
    // widths of at most 4.
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < width)
        buf[n++] = '0';
    while (n > 0)
        s += QLatin1Char(buf[--n]);
}

QString dateText(const QDate &d, const GpsUnits &u)
{
    QString s = u.date[0];
    s.reserve(s.size() + 16);
    appendNumber(s, d.year(), 4);
    s += u.date[1];
    appendNumber(s, d.month(), 2);
    s += u.date[2];
    appendNumber(s, d.day(), 2);
    s += u.date[3];
    return s;
}

QString timeText(const QTime &t, const GpsUnits &u)
{
    QString s = u.time[0];
    s.reserve(s.size() + 16);
    appendNumber(s, t.hour(), 2);
    s += u.time[1];
    appendNumber(s, t.minute(), 2);
    s += u.time[2];
    appendNumber(s, t.second(), 2);
    s += QLatin1Char('.');
    // The milliseconds get three digits, so 5 ms shows as "30.005" and not as "30.5".
    appendNumber(s, t.msec(), 3);
    s += u.time[3];
    return s;
}

// The parts one after another, in one allocation.
QString joined(std::initializer_list<QStringView> parts)
{
    // The parts are measured first, so that the text is reserved once and each append fits.
    qsizetype n = 0;
    for (QStringView p : parts)
        n += p.size();
    QString s;
    s.reserve(int(n));
    for (QStringView p : parts)
        s.append(p.data(), int(p.size()));
    return s;
}

// One talker alone shows its field as it came, as a GPS-only receiver always did.
QString inViewText(const QStringList &counts)
{
    // With several talkers, their counts are added. A count that is not a number adds 0, since
    // toInt() gives 0 when it fails.
    if (counts.size() == 1)
        return counts.first();
    int sum = 0;
    for (const QString &c : counts)
        sum += c.toInt();
    return QString::number(sum);
}

} // namespace

bool GpsLabelTexts::isEmpty() const
{
    for (const auto &t : m_texts)
        if (t)
            return false;
    return true;
}

void GpsLabelTexts::update(const GpsLabelTexts &newer)
{
    // Only the labels that newer has a text for are replaced; every other label keeps the text it
    // had.
    for (size_t i = 0; i < m_texts.size(); ++i)
        if (newer.m_texts[i])
            m_texts[i] = newer.m_texts[i];
}

GpsUnits GpsUnits::translated()
{
    GpsUnits u;
    // aroundNumbers() needs %1, %2 and %3 in this order, so a translation that reorders them gets
    // the "-" fallback.
    u.date = aroundNumbers(GpsPresenter::tr("%1年%2月%3日", "date label: year, month, day"));
    u.time = aroundNumbers(GpsPresenter::tr("%1时%2分%3秒", "time label: hours, minutes, seconds"));
    u.metres = GpsPresenter::tr("米", "after the height");
    return u;
}

QString gpsDegreesMinutesText(QStringView field, QStringView hemisphere)
{
    // The minutes are the last two digits before the point and all that follows. For example,
    // "3020.1234" with "N": the point is at 4, so deg = 2 and the text is "=30°20.1234'N". A field
    // without a point is measured over its whole length, and one with fewer than two digits before
    // the point gets no degree digits.
    qsizetype before = field.indexOf(QLatin1Char('.'));
    if (before < 0)
        before = field.size();
    const qsizetype deg = qMax<qsizetype>(before - 2, 0);
    return joined({u"=", field.left(deg), u"\u00B0", field.mid(deg), u"'", hemisphere});
}

GpsLabelTexts GpsPresenter::present(const GpsFact &fact)
{
    GpsLabelTexts l;
    switch (fact.kind) {
    case GpsFact::Position:
        l[GpsLabel::Latitude] = joined({fact.latText, fact.latHemisphere});
        l[GpsLabel::LatitudeDegrees] = gpsDegreesMinutesText(fact.latField, fact.latHemisphere);
        l[GpsLabel::Longitude] = joined({fact.lonText, fact.lonHemisphere});
        l[GpsLabel::LongitudeDegrees] = gpsDegreesMinutesText(fact.lonField, fact.lonHemisphere);
        break;
    case GpsFact::Time:
        if (fact.date.isValid())
            l[GpsLabel::UtcDate] = dateText(fact.date, m_units);
        if (fact.time.isValid())
            l[GpsLabel::UtcTime] = timeText(fact.time, m_units);
        if (fact.utc.isValid()) {
            // Beijing time: eight hours on, into the next day from 16:00 UTC.
            const QDate date = fact.utc.date();
            const QTime time = fact.utc.time();
            // For example, 17:30 UTC on 1 May gives 2 May, and addSecs() wraps the time past
            // midnight to 01:30.
            l[GpsLabel::BeijingDate] = dateText(time.hour() >= 16 ? date.addDays(1) : date, m_units);
            l[GpsLabel::BeijingTime] = timeText(time.addSecs(8 * 3600), m_units);
        }
        break;
    case GpsFact::Speed:
        l[GpsLabel::SpeedMs] = QString::number(fact.metresPerSecond, 'f', 3) + QLatin1String("m/s");
        l[GpsLabel::SpeedKmh] = joined({u"=", fact.speedField, u"km/h"});
        break;
    case GpsFact::Altitude:
        l[GpsLabel::Altitude] = joined({fact.altitudeField, m_units.metres});
        if (!fact.satellitesUsed.isEmpty())
            l[GpsLabel::SatellitesUsed] = fact.satellitesUsed;
        break;
    case GpsFact::FixMode:
        // A fix mode of 1 is "no fix" and 2 is "2D"; any other value shows as "3D".
        l[GpsLabel::FixMode] = fact.fixMode == 1   ? tr("未定位")
                               : fact.fixMode == 2 ? tr("2D定位")
                                                   : tr("3D定位");
        break;
    case GpsFact::InView:
        l[GpsLabel::SatellitesInView] = inViewText(fact.inView);
        break;
    case GpsFact::Satellites:
    case GpsFact::FixAltitude:
        break;
    }
    // Every text is remembered for labels(), but only this fact's own texts are returned.
    m_labels.update(l);
    return l;
}
