// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/nmeaparser.h"

#include "common/conversions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStringRef>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Labels and events

namespace {

// The texts before %1, between %1 and %2, between %2 and %3 and after %3.
std::array<QString, 4> aroundNumbers(const QString &format)
{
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

} // namespace

GpsUnits GpsUnits::translated()
{
    GpsUnits u;
    u.date = aroundNumbers(GpsParser::tr("%1年%2月%3日", "date label: year, month, day"));
    u.time = aroundNumbers(GpsParser::tr("%1时%2分%3秒", "time label: hours, minutes, seconds"));
    u.metres = GpsParser::tr("米", "after the height");
    return u;
}

const std::array<GpsLabels::Member, 14> &GpsLabels::members()
{
    static const std::array<Member, 14> list{{
        {"label_latitude", &GpsLabels::label_latitude},
        {"label_latitude_2", &GpsLabels::label_latitude_2},
        {"label_longitude", &GpsLabels::label_longitude},
        {"label_longitude_2", &GpsLabels::label_longitude_2},
        {"label_gps_utc_data", &GpsLabels::label_gps_utc_data},
        {"label_gps_utc_time", &GpsLabels::label_gps_utc_time},
        {"label_gps_utc8_data", &GpsLabels::label_gps_utc8_data},
        {"label_gps_utc8_time", &GpsLabels::label_gps_utc8_time},
        {"label_gps_seed", &GpsLabels::label_gps_seed},
        {"label_gps_seed_2", &GpsLabels::label_gps_seed_2},
        {"label_lgps_high", &GpsLabels::label_lgps_high},
        {"label_gps_num", &GpsLabels::label_gps_num},
        {"label_gps_num_view", &GpsLabels::label_gps_num_view},
        {"label_gps_location", &GpsLabels::label_gps_location},
    }};
    return list;
}

bool GpsLabels::isEmpty() const
{
    for (const Member &m : members())
        if (this->*m.text)
            return false;
    return true;
}

void GpsLabels::update(const GpsLabels &newer)
{
    for (const Member &m : members())
        if (newer.*m.text)
            this->*m.text = newer.*m.text;
}

bool GpsLabels::operator==(const GpsLabels &o) const
{
    for (const Member &m : members())
        if (this->*m.text != o.*m.text)
            return false;
    return true;
}

QString GpsEvent::script() const
{
    switch (kind) {
    case MoveMap:
    case MoveMapRepeated:
    case SnapshotRequest:
        return QStringLiteral("fixed_position(%1,%2);").arg(lon, lat);
    case SetZoom:
        return QStringLiteral("my_setzoom(%1);").arg(zoom);
    case SetMapType:
        return mapType == GpsMapType::Hybrid ? QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);")
                                             : QStringLiteral("my_setMapType(BMAP_NORMAL_MAP);");
    default:
        return QString();
    }
}

bool GpsEvent::operator==(const GpsEvent &o) const
{
    return kind == o.kind && labels == o.labels && lon == o.lon && lat == o.lat && zoom == o.zoom &&
           mapType == o.mapType && format == o.format && width == o.width && height == o.height &&
           askedWidth == o.askedWidth && askedHeight == o.askedHeight && fileName == o.fileName &&
           fileSize == o.fileSize && received == o.received && data == o.data && fix == o.fix &&
           talker == o.talker && signal == o.signal && satellites == o.satellites;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int digit(QChar c)
{
    return c.unicode() - '0';
}

// Appends v with at least width digits, zeros in front.
void appendNumber(QString &s, int v, int width)
{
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

// The two-digit number at text[at], or -1.
int twoDigits(QStringView text, int at)
{
    if (text.size() < at + 2 || !isDigit(text[at]) || !isDigit(text[at + 1]))
        return -1;
    return digit(text[at]) * 10 + digit(text[at + 1]);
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
    appendNumber(s, t.msec(), 3);
    s += u.time[3];
    return s;
}

// ddmmyy, year 2000 + yy; anything else (or no such day) gives an invalid date.
QDate parseDate(QStringView f)
{
    const int dd = twoDigits(f, 0), mm = twoDigits(f, 2), yy = twoDigits(f, 4);
    if (dd < 0 || mm < 0 || yy < 0)
        return QDate();
    return QDate(2000 + yy, mm, dd);
}

// hhmmss with optional decimals: the milliseconds are ten times the first two of them, a missing
// one counting as 0. Anything else gives an invalid time.
QTime parseTime(QStringView f)
{
    const int hh = twoDigits(f, 0), mm = twoDigits(f, 2), ss = twoDigits(f, 4);
    if (hh < 0 || mm < 0 || ss < 0)
        return QTime();
    int centis = 0;
    if (f.size() > 6) {
        if (f[6] != QLatin1Char('.'))
            return QTime();
        for (int i = 7; i < f.size(); ++i)
            if (!isDigit(f[i]))
                return QTime();
        centis = (f.size() > 7 ? digit(f[7]) * 10 : 0) + (f.size() > 8 ? digit(f[8]) : 0);
    }
    if (!QTime::isValid(hh, mm, ss, centis * 10))
        return QTime();
    return QTime(hh, mm, ss, centis * 10);
}

bool sameSecond(const QTime &a, const QTime &b)
{
    return a.isValid() && b.isValid() && a.hour() == b.hour() && a.minute() == b.minute() &&
           a.second() == b.second();
}

// The parts one after another, in one allocation.
QString joined(std::initializer_list<QStringView> parts)
{
    qsizetype n = 0;
    for (QStringView p : parts)
        n += p.size();
    QString s;
    s.reserve(int(n));
    for (QStringView p : parts)
        s.append(p.data(), int(p.size()));
    return s;
}

} // namespace

QString gps_coord_text(QStringView field)
{
    const int n = int(field.size());
    const int dot = int(field.indexOf(QLatin1Char('.')));
    const int deg = dot == 4 ? 2 : 3;
    if (n < deg + 2)
        return QString();
    for (int i = 0; i < deg + 2; ++i)
        if (!isDigit(field[i]))
            return QString();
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
    const qint64 fraction = m * 10 / 6; // below 10^7 since the minutes are below 60
    QString s;
    s.reserve(deg + 8);
    s.append(field.data(), deg);
    s += QLatin1Char('.');
    appendNumber(s, int(fraction), 7);
    return s;
}

QString gpsDegreesMinutesText(QStringView field, QStringView hemisphere)
{
    qsizetype before = field.indexOf(QLatin1Char('.'));
    if (before < 0)
        before = field.size();
    const qsizetype deg = qMax<qsizetype>(before - 2, 0);
    return joined({u"=", field.left(deg), u"\u00B0", field.mid(deg), u"'", hemisphere});
}

std::optional<double> gpsCoordValue(QStringView field, QStringView hemisphere)
{
    if (gps_coord_text(field).isEmpty())
        return std::nullopt;
    const int deg = field.indexOf(QLatin1Char('.')) == 4 ? 2 : 3;
    double whole = 0;
    for (int i = 0; i < deg; ++i)
        whole = whole * 10 + digit(field[i]);
    const double minutes = field.mid(deg).toString().toDouble();
    const double v = whole + minutes / 60;
    const bool positive = hemisphere == QLatin1String("N") || hemisphere == QLatin1String("E");
    return positive ? v : -v;
}

QString gpsMapNumber(QStringView degrees)
{
    QString s;
    s.reserve(int(degrees.size()));
    qsizetype i = 0;
    if (i < degrees.size() && degrees[i] == QLatin1Char('-')) {
        s += QLatin1Char('-');
        ++i;
    }
    // Drop the zeros in front of the whole degrees, keeping the one before the point.
    while (i + 1 < degrees.size() && degrees[i] == QLatin1Char('0') && isDigit(degrees[i + 1]))
        ++i;
    s.append(degrees.data() + i, int(degrees.size() - i));
    return s;
}

QByteArray mapImageReply(const QByteArray &payload)
{
    const quint32 n = quint32(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 9);
    out.append('$');
    out.append(char(0x02));
    out.append(char(0xFD));
    for (int i = 0; i < 4; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
    out.append(payload);
    out.append(char(0xFD));
    out.append(char(0x02));
    return out;
}

QByteArray rgb565Payload(const QImage &image)
{
    const QImage img = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    QByteArray out(2 * w * h, Qt::Uninitialized);
    char *p = out.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            const unsigned v =
                (unsigned(qRed(c)) >> 3) << 11 | (unsigned(qGreen(c)) >> 2) << 5 | unsigned(qBlue(c)) >> 3;
            *p++ = char(v & 0xFF);
            *p++ = char(v >> 8);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The parser

// The sentence split at every ",", empty fields kept.
struct GpsParser::Fields
{
    explicit Fields(const QString &sentence)
        : text(sentence)
    {
        const QChar *d = text.constData();
        const int n = text.size();
        int start = 0;
        for (int i = 0; i < n; ++i)
            if (d[i] == QLatin1Char(',')) {
                at.append(QStringRef(&text, start, i - start));
                start = i + 1;
            }
        at.append(QStringRef(&text, start, n - start));
    }
    Fields(const Fields &) = delete; // the pieces point into text
    Fields &operator=(const Fields &) = delete;
    int size() const { return at.size(); }
    const QStringRef &operator[](int i) const { return at[i]; }

    const QString text;
    QVarLengthArray<QStringRef, 32> at;
};

// Compared in this order, exactly and case-sensitively.
const GpsParser::Entry GpsParser::kTable[] = {
    {"QRLOC", 5, 5, &GpsParser::onQrloc, false}, {"QRPLO", 5, 5, &GpsParser::onQrplo, false},
    {"QRSET", 5, 6, &GpsParser::onQrset, false}, {"QRFLE", 5, 3, &GpsParser::onQrfle, false},
    {"RMC", 3, 10, &GpsParser::onGprmc, true},   {"VTG", 3, 8, &GpsParser::onGpvtg, true},
    {"GGA", 3, 10, &GpsParser::onGpgga, true},   {"GSA", 3, 3, &GpsParser::onGpgsa, true},
    {"GSV", 3, 4, &GpsParser::onGpgsv, true},    {"GLL", 3, 1, &GpsParser::onGpgll, true},
};

namespace {

// Receivers name the system a sentence speaks for in its first two letters; a combined receiver
// says GN for what it computed from all of them.
constexpr char kTalkers[][3] = {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "QZ", "GI"};

bool isTalker(const char *name)
{
    for (const char *t : kTalkers)
        if (name[0] == t[0] && name[1] == t[1])
            return true;
    return false;
}

} // namespace

bool GpsParser::matches(const Entry &e, const char *name, qsizetype length)
{
    if (!e.anyTalker)
        return length == e.nameLength && std::memcmp(e.name, name, size_t(length)) == 0;
    return length == e.nameLength + 2 && isTalker(name) &&
           std::memcmp(e.name, name + 2, size_t(e.nameLength)) == 0;
}

QList<QByteArray> GpsParser::sentenceNames()
{
    QList<QByteArray> names;
    for (const Entry &e : kTable)
        names << (e.anyTalker ? QByteArray("GP") : QByteArray()) + QByteArray(e.name, e.nameLength);
    return names;
}

QList<QByteArray> GpsParser::talkers()
{
    QList<QByteArray> list;
    for (const char *t : kTalkers)
        list << QByteArray(t, 2);
    return list;
}

QList<GpsEvent> GpsParser::feed(const char *data, qsizetype size)
{
    QList<GpsEvent> out;
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        if (m_file.active) {
            takeFileBytes(p, end, out);
            continue;
        }
        const char *bodyStart = p; // where this chunk's part of the body begins
        if (m_pending.isEmpty()) {
            // Between sentences only a "$" matters: a "*" or a zero byte before it drops nothing.
            const auto *dollar = static_cast<const char *>(std::memchr(p, '$', size_t(end - p)));
            if (!dollar)
                break;
            bodyStart = p = dollar + 1;
        }
        // The body ends at the first "*"; a zero byte before it drops the sentence, and so does
        // the byte that would make it longer than kMaxSentenceBytes.
        const qsizetype held = m_pending.isEmpty() ? 0 : m_pending.size() - 1;
        const qsizetype room = kMaxSentenceBytes - held;
        const qsizetype window = qMin<qsizetype>(end - p, room + 1);
        const char *q = p;
        const char *const stop = p + window;
        while (q < stop && *q != '*' && *q != '\0')
            ++q;
        if (q == stop) {
            if (q - p > room) {
                m_pending.clear(); // too long: look for the next "$" from the byte that overflowed
                p = q - 1;
                continue;
            }
            if (m_pending.isEmpty())
                m_pending.append('$');
            m_pending.append(p, int(q - p));
            break;
        }
        if (*q == '\0') {
            m_pending.clear();
            p = q + 1;
            continue;
        }
        // A complete sentence. An empty body ("$*") is nothing.
        if (m_pending.isEmpty()) {
            if (q > bodyStart)
                handleSentence(bodyStart, q - bodyStart, out);
        } else {
            m_pending.append(p, int(q - p));
            const QByteArray body = m_pending.mid(1);
            m_pending.clear();
            if (!body.isEmpty())
                handleSentence(body.constData(), body.size(), out);
        }
        p = q + 1;
    }
    return out;
}

void GpsParser::takeFileBytes(const char *&p, const char *end, QList<GpsEvent> &out)
{
    const qint64 n = qMin<qint64>(m_file.size - m_file.received, end - p);
    if (!m_file.refused)
        m_file.data.append(p, int(n));
    m_file.received += n;
    p += n;
    if (m_file.received < m_file.size)
        return;
    if (!m_file.refused) {
        GpsEvent e;
        e.kind = GpsEvent::FileComplete;
        e.fileName = m_file.name;
        e.fileSize = m_file.size;
        e.received = m_file.received;
        e.data = m_file.data;
        out << e;
    }
    m_file = File();
}

QList<GpsEvent> GpsParser::abortFile()
{
    QList<GpsEvent> out;
    if (m_file.active && !m_file.refused) {
        GpsEvent e;
        e.kind = GpsEvent::FileAborted;
        e.fileName = m_file.name;
        e.fileSize = m_file.size;
        e.received = m_file.received;
        out << e;
    }
    m_file = File();
    return out;
}

QList<GpsEvent> GpsParser::clear()
{
    m_pending.clear();
    return abortFile();
}

void GpsParser::handleSentence(const char *body, qsizetype size, QList<GpsEvent> &out)
{
    qsizetype nameLength = -1;
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = uchar(body[i]);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (c == ',' && nameLength < 0)
            nameLength = i;
    }
    if (ascii) {
        // GB18030 leaves ASCII as it is: the name can be matched on the bytes, and only a sentence
        // that is acted on needs to be turned into text.
        if (nameLength < 0)
            nameLength = size;
        for (const Entry &e : kTable)
            if (matches(e, body, nameLength)) {
                dispatch(e, QString::fromLatin1(body, int(size)), out);
                return;
            }
        return;
    }
    const QString text = bytes_to_text(QByteArray::fromRawData(body, int(size)));
    const int comma = text.indexOf(QLatin1Char(','));
    const QStringRef name = text.leftRef(comma < 0 ? text.size() : comma);
    // A name with anything but ASCII in it is none of ours.
    for (const QChar c : name)
        if (c.unicode() >= 0x80)
            return;
    const QByteArray latin = name.toLatin1();
    for (const Entry &e : kTable)
        if (matches(e, latin.constData(), latin.size())) {
            dispatch(e, text, out);
            return;
        }
}

void GpsParser::dispatch(const Entry &e, const QString &text, QList<GpsEvent> &out)
{
    const Fields f(text);
    if (f.size() < e.fieldCount)
        return; // fewer fields than the handler reads
    (this->*e.handler)(f, out);
}

void GpsParser::setLabels(const GpsLabels &l, QList<GpsEvent> &out)
{
    m_labels.update(l);
    out << GpsEvent();
    GpsEvent &e = out.last();
    e.kind = GpsEvent::SetLabels;
    e.labels = l;
}

namespace {

// Signed decimal-degree texts of a latitude and a longitude with their hemispheres ("-" unless N,
// unless E); false when either field is not a coordinate.
bool signedCoords(const QStringRef &lat, const QStringRef &ns, const QStringRef &lon, const QStringRef &ew,
                  QString *latText, QString *lonText)
{
    QString la = gps_coord_text(lat);
    QString lo = gps_coord_text(lon);
    if (la.isEmpty() || lo.isEmpty())
        return false;
    if (ns != QLatin1String("N"))
        la.prepend(QLatin1Char('-'));
    if (ew != QLatin1String("E"))
        lo.prepend(QLatin1Char('-'));
    *latText = la;
    *lonText = lo;
    return true;
}

} // namespace

QList<GpsEvent> GpsParser::updateLocation() const
{
    QList<GpsEvent> out;
    if (m_hasPosition) {
        GpsEvent e;
        e.kind = GpsEvent::MoveMap;
        e.lon = gpsMapNumber(m_lonText);
        e.lat = gpsMapNumber(m_latText);
        out << e;
    }
    return out;
}

QDateTime GpsParser::utc() const
{
    if (!m_utcDate.isValid() || !m_utcTime.isValid())
        return QDateTime();
    return QDateTime(m_utcDate, m_utcTime, Qt::UTC);
}

void GpsParser::onQrloc(const Fields &f, QList<GpsEvent> &out)
{
    QString lat, lon;
    if (!signedCoords(f[1], f[2], f[3], f[4], &lat, &lon))
        return;
    GpsEvent e;
    e.kind = GpsEvent::SnapshotRequest;
    e.lon = gpsMapNumber(lon);
    e.lat = gpsMapNumber(lat);
    e.format = m_format;
    e.width = m_snapWidth;
    e.height = m_snapHeight;
    out << e;
}

void GpsParser::onQrplo(const Fields &f, QList<GpsEvent> &out)
{
    QString lat, lon;
    if (!signedCoords(f[1], f[2], f[3], f[4], &lat, &lon))
        return;
    GpsEvent e;
    e.kind = GpsEvent::MoveMapRepeated;
    e.lon = gpsMapNumber(lon);
    e.lat = gpsMapNumber(lat);
    out << e;
}

namespace {

// A side of the picture as asked: a number too large for an int is past every side there is, not
// "no size" (what toInt() makes of it); a field that is no number stays 0, which keeps the side.
int askedSide(const QStringRef &field)
{
    bool ok = false;
    const int side = field.toInt(&ok);
    if (ok)
        return side;
    const QStringRef digits = field.trimmed();
    const int from = digits.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (digits.size() <= from)
        return 0;
    for (int i = from; i < digits.size(); ++i) {
        if (!isDigit(digits.at(i)))
            return 0;
    }
    return std::numeric_limits<int>::max();
}

// Characters that must not be in a file name a device chooses: controls (C0, DEL and C1: a line
// break or an escape sequence in a listing or a terminal) and the bidirectional marks, embeddings,
// overrides and isolates, which make a name read as another ("txt.exe" shown as "exe.txt").
bool isUnsafeInName(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x061c || u == 0x200e || u == 0x200f ||
           (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

void GpsParser::onQrset(const Fields &f, QList<GpsEvent> &out)
{
    const int zoom = f[1].toInt();
    if (zoom >= 3 && zoom <= 19) {
        GpsEvent e;
        e.kind = GpsEvent::SetZoom;
        e.zoom = zoom;
        out << e;
    }
    if (f[2] == QLatin1String("N") || f[2] == QLatin1String("S")) {
        GpsEvent e;
        e.kind = GpsEvent::SetMapType;
        e.mapType = f[2] == QLatin1String("S") ? GpsMapType::Hybrid : GpsMapType::Normal;
        out << e;
    }
    if (f[3] == QLatin1String("JPG"))
        m_format = GpsImageFormat::Jpg;
    else if (f[3] == QLatin1String("RGB565"))
        m_format = GpsImageFormat::Rgb565;
    const int w = askedSide(f[4]);
    const int h = askedSide(f[5]);
    // One side too large refuses the whole size: half of it would give a picture nobody asked for.
    if (w > kMaxSnapSide || h > kMaxSnapSide) {
        GpsEvent e;
        e.kind = GpsEvent::SizeRefused;
        e.askedWidth = w;
        e.askedHeight = h;
        out << e;
        return;
    }
    if (w > 0)
        m_snapWidth = quint16(w);
    if (h > 0)
        m_snapHeight = quint16(h);
}

void GpsParser::onQrfle(const Fields &f, QList<GpsEvent> &out)
{
    bool ok = false;
    qint64 size = f[1].toLongLong(&ok);
    if (!ok || size < 0)
        size = 0;
    // Only the base name counts: the file always lands in the working directory.
    const QString sent = f[2].toString();
    const int slash = qMax(sent.lastIndexOf(QLatin1Char('/')), sent.lastIndexOf(QLatin1Char('\\')));
    const QString name = sent.mid(slash + 1);
    m_file = File();
    m_file.active = size > 0;
    m_file.size = size;
    GpsEvent e;
    e.fileSize = size;
    // A leading "." covers "." and "..", and keeps a device from planting hidden files (.bashrc, a
    // .profile) or touching the tab's own temporary files.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
        std::any_of(name.begin(), name.end(), isUnsafeInName) || size > kMaxFileBytes) {
        m_file.refused = true;
        e.kind = GpsEvent::FileRefused;
        e.fileName = sent;
        out << e;
        return;
    }
    m_file.name = name;
    e.kind = GpsEvent::FileStarted;
    e.fileName = name;
    out << e;
    if (size == 0) {
        e.kind = GpsEvent::FileComplete;
        out << e;
    }
}

void GpsParser::onGprmc(const Fields &f, QList<GpsEvent> &out)
{
    GpsLabels l;
    std::optional<double> fixLat, fixLon;
    if (f[2] == QLatin1String("A")) {
        QString lat, lon;
        if (signedCoords(f[3], f[4], f[5], f[6], &lat, &lon)) {
            m_latText = lat;
            m_lonText = lon;
            m_hasPosition = true;
            out << updateLocation();
            fixLat = gpsCoordValue(f[3], f[4]);
            fixLon = gpsCoordValue(f[5], f[6]);
            l.label_latitude = joined({lat, f[4]});
            l.label_latitude_2 = gpsDegreesMinutesText(f[3], f[4]);
            l.label_longitude = joined({lon, f[6]});
            l.label_longitude_2 = gpsDegreesMinutesText(f[5], f[6]);
        }
    }
    if (!f[9].isEmpty()) {
        const QDate d = parseDate(f[9]);
        if (d.isValid()) {
            m_utcDate = d;
            l.label_gps_utc_data = dateText(d, m_units);
        }
    }
    if (!f[1].isEmpty()) {
        const QTime t = parseTime(f[1]);
        if (t.isValid()) {
            m_utcTime = t;
            l.label_gps_utc_time = timeText(t, m_units);
        }
    }
    if (m_utcDate.isValid() && m_utcTime.isValid()) {
        // Beijing time: eight hours on, into the next day from 16:00 UTC.
        const QDate d8 = m_utcTime.hour() >= 16 ? m_utcDate.addDays(1) : m_utcDate;
        l.label_gps_utc8_data = dateText(d8, m_units);
        l.label_gps_utc8_time = timeText(m_utcTime.addSecs(8 * 3600), m_units);
    }
    if (!l.isEmpty())
        setLabels(l, out);
    if (fixLat && fixLon) {
        GpsEvent e;
        e.kind = GpsEvent::Fix;
        e.lat = gpsMapNumber(m_latText);
        e.lon = gpsMapNumber(m_lonText);
        e.fix.utc = utc();
        e.fix.latitude = *fixLat;
        e.fix.longitude = *fixLon;
        // The receiver's GGA of the same epoch may come before the RMC or after it.
        m_fixTime = m_utcTime;
        if (m_ggaAltitude && sameSecond(m_ggaTime, m_fixTime))
            e.fix.altitude = m_ggaAltitude;
        m_fixWantsAltitude = !e.fix.altitude;
        out << e;
    }
}

void GpsParser::onGpvtg(const Fields &f, QList<GpsEvent> &out)
{
    bool ok = false;
    double kmh = f[7].toDouble(&ok);
    if (!ok || !std::isfinite(kmh))
        kmh = 0;
    double ms = kmh * 1000 / 3600;
    if (!std::isfinite(ms))
        ms = 0;
    GpsLabels l;
    l.label_gps_seed = QString::number(ms, 'f', 3) + QLatin1String("m/s");
    l.label_gps_seed_2 = joined({u"=", f[7], u"km/h"});
    setLabels(l, out);
}

void GpsParser::onGpgga(const Fields &f, QList<GpsEvent> &out)
{
    GpsLabels l;
    l.label_lgps_high = joined({f[9], m_units.metres});
    if (!f[7].isEmpty())
        l.label_gps_num = f[7].toString();
    setLabels(l, out);

    bool ok = false;
    const double altitude = f[9].toDouble(&ok);
    m_ggaTime = parseTime(f[1]);
    m_ggaAltitude.reset();
    if (ok && std::isfinite(altitude) && m_ggaTime.isValid())
        m_ggaAltitude = altitude;
    if (m_fixWantsAltitude && m_ggaAltitude && sameSecond(m_ggaTime, m_fixTime)) {
        m_fixWantsAltitude = false;
        GpsEvent e;
        e.kind = GpsEvent::FixAltitude;
        e.fix.utc = utc();
        e.fix.altitude = m_ggaAltitude;
        out << e;
    }
}

void GpsParser::onGpgsa(const Fields &f, QList<GpsEvent> &out)
{
    if (f[2].isEmpty())
        return;
    GpsLabels l;
    switch (f[2].at(0).unicode()) {
    case '1':
        l.label_gps_location = tr("未定位");
        break;
    case '2':
        l.label_gps_location = tr("2D定位");
        break;
    case '3':
        l.label_gps_location = tr("3D定位");
        break;
    default:
        return;
    }
    setLabels(l, out);
}

namespace {

// A number field of a satellite, -1 when empty or not a number in range.
int satelliteField(const QStringRef &f, int max)
{
    bool ok = false;
    const int v = f.toInt(&ok);
    return ok && v >= 0 && v <= max ? v : -1;
}

constexpr int kMaxCycleSatellites = 64;

} // namespace

qint64 GpsParser::now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

QString GpsParser::inViewText() const
{
    // One talker alone shows its field as it came, as a GPS-only receiver always did.
    if (m_inView.size() == 1)
        return m_inView.first().second.text;
    int sum = 0;
    for (const auto &t : m_inView)
        sum += t.second.text.toInt();
    return QString::number(sum);
}

void GpsParser::onGpgsv(const Fields &f, QList<GpsEvent> &out)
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
    for (int i = m_inView.size() - 1; i >= 0; --i)
        if (m_inView[i].first == talker || t - m_inView[i].second.at >= kInViewExpiryMs)
            m_inView.removeAt(i);
    m_inView.append({talker, InView{f[3].toString(), t}});
    GpsLabels l;
    l.label_gps_num_view = inViewText();
    setLabels(l, out);
}

void GpsParser::collectCycle(const QString &talker, const QString &signal, const Fields &f, int groups,
                             QList<GpsEvent> &out)
{
    const int total = satelliteField(f[1], 9);
    const int number = satelliteField(f[2], 9);
    const QString key = talker + signal;
    int at = 0;
    while (at < m_cycles.size() && m_cycles[at].first != key)
        ++at;
    if (total < 1 || number < 1 || number > total) {
        if (at < m_cycles.size())
            m_cycles.removeAt(at);
        return;
    }
    if (number == 1) {
        if (at == m_cycles.size())
            m_cycles.append({key, Cycle()});
        m_cycles[at].second = Cycle{total, 1, {}};
    }
    // A message out of turn spoils the cycle: the next first message starts another.
    if (at == m_cycles.size())
        return;
    Cycle &c = m_cycles[at].second;
    if (c.total != total || c.next != number) {
        m_cycles.removeAt(at);
        return;
    }
    for (int g = 0; g < groups && c.satellites.size() < kMaxCycleSatellites; ++g) {
        GpsSatellite s;
        s.prn = satelliteField(f[4 + 4 * g], 999);
        if (s.prn < 0)
            continue; // an empty group fills the last message
        s.elevation = satelliteField(f[5 + 4 * g], 90);
        s.azimuth = satelliteField(f[6 + 4 * g], 359);
        s.snr = satelliteField(f[7 + 4 * g], 99);
        c.satellites << s;
    }
    ++c.next;
    if (number < total)
        return;
    GpsEvent e;
    e.kind = GpsEvent::Satellites;
    e.talker = talker;
    e.signal = signal;
    e.satellites = c.satellites;
    m_cycles.removeAt(at);
    out << e;
}

void GpsParser::onGpgll(const Fields &, QList<GpsEvent> &)
{
    // Known, and deliberately left alone.
}
