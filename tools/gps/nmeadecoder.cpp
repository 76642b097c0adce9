// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/nmeadecoder.h"

#include "tools/gps/nmeaframer.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstring>

namespace {

// Only ASCII '0' to '9'. QChar::isDigit would also pass other scripts' decimal digits, which
// digit() could not turn into 0 to 9.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Precondition: isDigit(c). Any other character gives a value outside 0 to 9.
int digit(QChar c)
{
    return c.unicode() - '0';
}

// The two-digit number at text[at], or -1.
int twoDigits(QStringView text, int at)
{
    // The size test comes first, so a short field never indexes past its end. For example,
    // ("1234", 2) gives 34 and ("123", 2) gives -1.
    if (text.size() < at + 2 || !isDigit(text[at]) || !isDigit(text[at + 1]))
        return -1;
    return digit(text[at]) * 10 + digit(text[at + 1]);
}

// ddmmyy, year 2000 + yy; anything else (or no such day) gives an invalid date.
QDate parseDate(QStringView f)
{
    const int dd = twoDigits(f, 0), mm = twoDigits(f, 2), yy = twoDigits(f, 4);
    if (dd < 0 || mm < 0 || yy < 0)
        return QDate();
    // For example, "150324" gives 15 March 2024. A date with no such day, such as "310224", makes
    // QDate invalid here, and callers test isValid().
    return QDate(2000 + yy, mm, dd);
}

// hhmmss with optional decimals: the milliseconds are ten times the first two of them, a missing
// one counting as 0. Anything else gives an invalid time.
QTime parseTime(QStringView f)
{
    const int hh = twoDigits(f, 0), mm = twoDigits(f, 2), ss = twoDigits(f, 4);
    if (hh < 0 || mm < 0 || ss < 0)
        return QTime();
    // Worked example: "123456.789" gives centis 78 and so 780 ms, with the third decimal ignored.
    // "123456.5" gives 50 and so 500 ms. "123456." has no decimals and gives 0.
    int centis = 0;
    if (f.size() > 6) {
        if (f[6] != QLatin1Char('.'))
            return QTime();
        for (int i = 7; i < f.size(); ++i)
            if (!isDigit(f[i]))
                return QTime();
        centis = (f.size() > 7 ? digit(f[7]) * 10 : 0) + (f.size() > 8 ? digit(f[8]) : 0);
    }
    // This refuses hour 24 or more and minute or second 60 or more, including a leap second
    // written as 60.
    if (!QTime::isValid(hh, mm, ss, centis * 10))
        return QTime();
    return QTime(hh, mm, ss, centis * 10);
}

// Milliseconds are ignored, so a GGA stamped 123456.00 and an RMC stamped 123456.50 count as the
// same epoch. Two invalid times never match.
bool sameSecond(const QTime &a, const QTime &b)
{
    return a.isValid() && b.isValid() && a.hour() == b.hour() && a.minute() == b.minute() &&
           a.second() == b.second();
}

// A number field of a satellite, -1 when empty or not a number in range.
int satelliteField(const QStringRef &f, int max)
{
    // An empty field fails toInt, so it returns -1 like any out-of-range value.
    bool ok = false;
    const int v = f.toInt(&ok);
    return ok && v >= 0 && v <= max ? v : -1;
}

// Caps the satellites gathered for one GSV cycle, whatever the message count claims.
constexpr int kMaxCycleSatellites = 64;

// Receivers name the system a sentence speaks for in its first two letters; a combined receiver
// says GN for what it computed from all of them.
constexpr char kTalkers[][3] = {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "QZ", "GI"};

// Looks at the first two characters only. entryFor has already required a five-character name.
bool isTalker(const char *name)
{
    for (const char *t : kTalkers)
        if (name[0] == t[0] && name[1] == t[1])
            return true;
    return false;
}

// The three letters after the talker, in the order they are compared, and the fields each needs
// (the name is field 0). GLL is known, and deliberately left alone.
struct Entry
{
    const char *name;
    int fieldCount;
};
// decode() maps the index of each entry to its handler, so reordering this table changes which
// handler runs. Each count is one past the highest field that handler reads: RMC and GGA read
// f[9], VTG reads f[7], GSA reads f[2] and GSV reads f[3].
constexpr Entry kSentences[] = {{"RMC", 10}, {"VTG", 8}, {"GGA", 10}, {"GSA", 3}, {"GSV", 4}, {"GLL", 1}};

const Entry *entryFor(const char *name, qsizetype length)
{
    // A name like "GPRMC" gives the RMC entry. "GPRMCX", "XXRMC" or an unknown suffix gives null.
    if (length != 5 || !isTalker(name))
        return nullptr;
    for (const Entry &e : kSentences)
        if (std::memcmp(e.name, name + 2, 3) == 0)
            return &e;
    return nullptr;
}

} // namespace

bool GpsFact::operator==(const GpsFact &o) const
{
    return kind == o.kind && latText == o.latText && lonText == o.lonText && latField == o.latField &&
           latHemisphere == o.latHemisphere && lonField == o.lonField && lonHemisphere == o.lonHemisphere &&
           fix == o.fix && date == o.date && time == o.time && utc == o.utc && speedField == o.speedField &&
           metresPerSecond == o.metresPerSecond && altitudeField == o.altitudeField &&
           satellitesUsed == o.satellitesUsed && fixMode == o.fixMode && inView == o.inView &&
           talker == o.talker && signal == o.signal && satellites == o.satellites;
}

// ---------------------------------------------------------------------------------------------
// Coordinate fields

QString gps_coord_text(QStringView field)
{
    // Turns ddmm.mmmm (latitude, dot at 4) or dddmm.mmmm (any other dot position) into whole
    // degrees plus seven truncated decimal places of degrees. For example, "4807.038" gives
    // "48.1173000" and "01131.000" gives "011.5166666". Any malformed field gives an empty string.
    const int n = int(field.size());
    const int dot = int(field.indexOf(QLatin1Char('.')));
    const int deg = dot == 4 ? 2 : 3;
    if (n < deg + 2)
        return QString();
    for (int i = 0; i < deg + 2; ++i)
        if (!isDigit(field[i]))
            return QString();
    // With more than the digits, the dot must follow the minutes directly. Without a dot, the text
    // must stop there.
    if (n > deg + 2 && dot != deg + 2)
        return QString();
    for (int i = deg + 3; i < n; ++i)
        if (!isDigit(field[i]))
            return QString();
    const int minutes = digit(field[deg]) * 10 + digit(field[deg + 1]);
    if (minutes >= 60)
        return QString();
    // M = the minutes x 100000, only five decimals counted, missing ones as 0.
    qint64 m = minutes;
    for (int i = 0; i < 5; ++i) {
        const int at = deg + 3 + i;
        m = m * 10 + (at < n ? digit(field[at]) : 0);
    }
    // Trace for "4807.038": m = 07 then 03800, giving 703800, and 703800 × 10 / 6 = 1173000.
    const qint64 fraction = m * 10 / 6; // below 10^7 since the minutes are below 60
    QString s;
    s.reserve(deg + 8);
    s.append(field.data(), deg);
    s += QLatin1Char('.');
    const QString digits = QString::number(fraction);
    // This pads small fractions. For example, minutes "00.00600" give m = 600, fraction 1000, and
    // the text "0001000".
    s += QString(7 - digits.size(), QLatin1Char('0'));
    s += digits;
    return s;
}

std::optional<double> gpsCoordValue(QStringView field, QStringView hemisphere)
{
    // Uses the same validation as the text form, so the two agree on which fields are accepted.
    if (gps_coord_text(field).isEmpty())
        return std::nullopt;
    const int deg = field.indexOf(QLatin1Char('.')) == 4 ? 2 : 3;
    double whole = 0;
    for (int i = 0; i < deg; ++i)
        whole = whole * 10 + digit(field[i]);
    // Unlike the text, this keeps every minute decimal. For "4807.038", 48 + 7.038 / 60 = 48.1173.
    const double minutes = field.mid(deg).toString().toDouble();
    const double v = whole + minutes / 60;
    // Only exactly "N" or "E" is positive. "S", "W", an empty field or anything else negates the
    // value.
    const bool positive = hemisphere == QLatin1String("N") || hemisphere == QLatin1String("E");
    return positive ? v : -v;
}

bool gpsSignedCoords(QStringView lat, QStringView ns, QStringView lon, QStringView ew, QString *latText,
                     QString *lonText)
{
    QString la = gps_coord_text(lat);
    QString lo = gps_coord_text(lon);
    // The outputs are written only when both fields are valid, and on false they keep their old
    // contents.
    if (la.isEmpty() || lo.isEmpty())
        return false;
    // Anything but "N" is taken as south and anything but "E" as west, matching gpsCoordValue.
    if (ns != QLatin1String("N"))
        la.prepend(QLatin1Char('-'));
    if (ew != QLatin1String("E"))
        lo.prepend(QLatin1Char('-'));
    *latText = la;
    *lonText = lo;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The decoder

bool NmeaDecoder::handles(const char *name, qsizetype length)
{
    return entryFor(name, length) != nullptr;
}

QList<QByteArray> NmeaDecoder::sentenceNames()
{
    QList<QByteArray> names;
    // Each sentence is listed under the GP talker only, GLL included, for example "GPRMC".
    for (const Entry &e : kSentences)
        names << QByteArray("GP") + e.name;
    return names;
}

QList<QByteArray> NmeaDecoder::talkers()
{
    QList<QByteArray> list;
    for (const char *t : kTalkers)
        list << QByteArray(t, 2);
    return list;
}

void NmeaDecoder::decode(const NmeaFields &f, QList<GpsFact> &out)
{
    const QByteArray name = f[0].toLatin1();
    const Entry *e = entryFor(name.constData(), name.size());
    // A sentence that handles() accepts still needs enough fields, so that the handlers can index
    // them without checks.
    if (!e || f.size() < e->fieldCount)
        return;               // fewer fields than the sentence is read for
    // Index 5, GLL, reaches default and produces nothing.
    switch (e - kSentences) { // in the order of kSentences
    case 0:
        onRmc(f, out);
        break;
    case 1:
        onVtg(f, out);
        break;
    case 2:
        onGga(f, out);
        break;
    case 3:
        onGsa(f, out);
        break;
    case 4:
        onGsv(f, out);
        break;
    default:
        break;
    }
}

QDateTime NmeaDecoder::utc() const
{
    // Date and time are kept separately, each from the last RMC that carried a valid one. The
    // result is null until both have been seen.
    if (!m_utcDate.isValid() || !m_utcTime.isValid())
        return QDateTime();
    return QDateTime(m_utcDate, m_utcTime, Qt::UTC);
}

void NmeaDecoder::onRmc(const NmeaFields &f, QList<GpsFact> &out)
{
    GpsFact position;
    std::optional<double> fixLat, fixLon;
    // Only status "A" gives a position. Any other status, or bad coordinates, leaves only the time
    // fact below.
    if (f[2] == QLatin1String("A") &&
        gpsSignedCoords(f[3], f[4], f[5], f[6], &position.latText, &position.lonText)) {
        m_latText = position.latText;
        m_lonText = position.lonText;
        m_hasPosition = true;
        fixLat = gpsCoordValue(f[3], f[4]);
        fixLon = gpsCoordValue(f[5], f[6]);
        position.latField = f[3].toString();
        position.latHemisphere = f[4].toString();
        position.lonField = f[5].toString();
        position.lonHemisphere = f[6].toString();
    }
    GpsFact time;
    time.kind = GpsFact::Time;
    if (!f[9].isEmpty()) {
        const QDate d = parseDate(f[9]);
        // Invalid or empty date and time fields leave the kept values as they were, so time.utc
        // may combine this sentence's time with an earlier date.
        if (d.isValid())
            m_utcDate = time.date = d;
    }
    if (!f[1].isEmpty()) {
        const QTime t = parseTime(f[1]);
        if (t.isValid())
            m_utcTime = time.time = t;
    }
    time.utc = utc();
    if (fixLat && fixLon) {
        position.fix.utc = utc();
        position.fix.latitude = *fixLat;
        position.fix.longitude = *fixLon;
        // The receiver's GGA of the same epoch may come before the RMC or after it.
        m_fixTime = m_utcTime;
        // This joins a GGA that came before this RMC within the same second.
        if (m_ggaAltitude && sameSecond(m_ggaTime, m_fixTime))
            position.fix.altitude = m_ggaAltitude;
        // If no altitude was joined, onGga may send it later as a FixAltitude fact, once per fix.
        m_fixWantsAltitude = !position.fix.altitude;
        out << position;
    }
    if (time.date.isValid() || time.time.isValid() || time.utc.isValid())
        out << time;
}

void NmeaDecoder::onVtg(const NmeaFields &f, QList<GpsFact> &out)
{
    bool ok = false;
    double kmh = f[7].toDouble(&ok);
    if (!ok || !std::isfinite(kmh))
        kmh = 0;
    // Worked example: "36.0" km/h gives 10 m/s. An empty or unparsable field gives 0.
    double ms = kmh * 1000 / 3600;
    if (!std::isfinite(ms))
        ms = 0;
    GpsFact e;
    e.kind = GpsFact::Speed;
    e.speedField = f[7].toString();
    e.metresPerSecond = ms;
    out << e;
}

void NmeaDecoder::onGga(const NmeaFields &f, QList<GpsFact> &out)
{
    // The raw altitude and satellites-used texts go out for every GGA, whether or not they parse.
    GpsFact e;
    e.kind = GpsFact::Altitude;
    e.altitudeField = f[9].toString();
    e.satellitesUsed = f[7].toString();
    out << e;

    bool ok = false;
    const double altitude = f[9].toDouble(&ok);
    m_ggaTime = parseTime(f[1]);
    // The reset comes first, so a bad GGA never leaves an older altitude to be joined to a later
    // fix.
    m_ggaAltitude.reset();
    if (ok && std::isfinite(altitude) && m_ggaTime.isValid())
        m_ggaAltitude = altitude;
    // This covers a GGA that follows its RMC. Clearing the flag means a second GGA in that second
    // sends nothing.
    if (m_fixWantsAltitude && m_ggaAltitude && sameSecond(m_ggaTime, m_fixTime)) {
        m_fixWantsAltitude = false;
        GpsFact a;
        a.kind = GpsFact::FixAltitude;
        a.fix.utc = utc();
        a.fix.altitude = m_ggaAltitude;
        out << a;
    }
}

void NmeaDecoder::onGsa(const NmeaFields &f, QList<GpsFact> &out)
{
    if (f[2].isEmpty())
        return;
    // Only '1' to '3' give a FixMode fact. For example, "3" gives 3, and any other first character
    // is dropped.
    const ushort mode = f[2].at(0).unicode();
    if (mode < '1' || mode > '3')
        return;
    GpsFact e;
    e.kind = GpsFact::FixMode;
    e.fixMode = mode - '0';
    out << e;
}

qint64 NmeaDecoder::now() const
{
    // An injected clock, if set, replaces the real one.
    if (m_clock)
        return m_clock();
    // Without an injected clock, every decoder shares this one timer. It starts at the first call
    // and counts milliseconds from then.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

void NmeaDecoder::onGsv(const NmeaFields &f, QList<GpsFact> &out)
{
    const QString talker = f[0].left(2).toString();
    // NMEA 4.10 puts a signal ID after the satellites: the field count is then one past a group.
    const int groups = (f.size() - 4) / 4;
    QString signal;
    if ((f.size() - 4) % 4 == 1) {
        // One hex digit; anything else is no signal ID, so a device cannot grow the cycles kept.
        const QStringRef id = f[f.size() - 1];
        const ushort c = id.isEmpty() ? 0 : id.at(0).unicode();
        if (id.size() == 1 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            signal = id.toString();
    }
    collectCycle(talker, signal, f, groups, out);

    if (f[3].isEmpty())
        return;
    const qint64 t = now();
    // The entry for this talker is replaced, and every entry older than kInViewExpiryMs is
    // dropped. The fact then lists each remaining talker's count in arrival order.
    for (int i = m_inView.size() - 1; i >= 0; --i)
        if (m_inView[i].first == talker || t - m_inView[i].second.at >= kInViewExpiryMs)
            m_inView.removeAt(i);
    m_inView.append({talker, InView{f[3].toString(), t}});
    GpsFact e;
    e.kind = GpsFact::InView;
    for (const auto &v : m_inView)
        e.inView << v.second.text;
    out << e;
}

void NmeaDecoder::collectCycle(const QString &talker, const QString &signal, const NmeaFields &f, int groups,
                               QList<GpsFact> &out)
{
    const int total = satelliteField(f[1], 9);
    const int number = satelliteField(f[2], 9);
    // Keying by talker plus signal keeps each signal's cycle separate. For example, "GA" with "1"
    // and "GA" with "7" are collected independently.
    const QString key = talker + signal;
    int at = 0;
    while (at < m_cycles.size() && m_cycles[at].first != key)
        ++at;
    // A message count or number out of range ends any cycle under way for this key.
    if (total < 1 || number < 1 || number > total) {
        if (at < m_cycles.size())
            m_cycles.removeAt(at);
        return;
    }
    // A first message starts, or restarts, the cycle. Before append, at equals the old size, so it
    // then indexes the new entry.
    if (number == 1) {
        if (at == m_cycles.size())
            m_cycles.append({key, Cycle()});
        m_cycles[at].second = Cycle{total, 1, {}};
    }
    // A message out of turn spoils the cycle: the next first message starts another.
    if (at == m_cycles.size())
        return;
    Cycle &c = m_cycles[at].second;
    // Messages must come in order with the same total. For example, 1 followed by 3 is dropped at
    // 3.
    if (c.total != total || c.next != number) {
        m_cycles.removeAt(at);
        return;
    }
    for (int g = 0; g < groups && c.satellites.size() < kMaxCycleSatellites; ++g) {
        GpsSatellite s;
        // Each group is four fields from f[4]. The groups count keeps f[7 + 4 * g] inside f.
        s.prn = satelliteField(f[4 + 4 * g], 999);
        if (s.prn < 0)
            continue; // an empty group fills the last message
        s.elevation = satelliteField(f[5 + 4 * g], 90);
        s.azimuth = satelliteField(f[6 + 4 * g], 359);
        s.snr = satelliteField(f[7 + 4 * g], 99);
        c.satellites << s;
    }
    ++c.next;
    // The fact is sent only after the last message, for example the third of three, and the cycle
    // is then forgotten.
    if (number < total)
        return;
    GpsFact e;
    e.kind = GpsFact::Satellites;
    e.talker = talker;
    e.signal = signal;
    e.satellites = c.satellites;
    m_cycles.removeAt(at);
    out << e;
}
