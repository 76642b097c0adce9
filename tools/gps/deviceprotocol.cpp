// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/deviceprotocol.h"

#include "tools/gps/nmeadecoder.h"
#include "tools/gps/nmeaframer.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Compared in this order, exactly and case-sensitively; with the fields each needs (the name is
// field 0).
struct Entry
{
    const char *name;
    int fieldCount;
};
constexpr Entry kRequests[] = {{"QRLOC", 5}, {"QRPLO", 5}, {"QRSET", 6}, {"QRFLE", 3}};

const Entry *entryFor(const char *name, qsizetype length)
{
    if (length != 5)
        return nullptr;
    for (const Entry &e : kRequests)
        if (std::memcmp(e.name, name, 5) == 0)
            return &e;
    return nullptr;
}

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
        const ushort c = digits.at(i).unicode();
        if (c < '0' || c > '9')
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

bool DeviceRequest::operator==(const DeviceRequest &o) const
{
    return kind == o.kind && latText == o.latText && lonText == o.lonText && zoom == o.zoom &&
           mapType == o.mapType && format == o.format && width == o.width && height == o.height &&
           askedWidth == o.askedWidth && askedHeight == o.askedHeight && fileName == o.fileName &&
           fileSize == o.fileSize && received == o.received && data == o.data;
}

bool DeviceProtocol::handles(const char *name, qsizetype length)
{
    return entryFor(name, length) != nullptr;
}

QList<QByteArray> DeviceProtocol::sentenceNames()
{
    QList<QByteArray> names;
    for (const Entry &e : kRequests)
        names << QByteArray(e.name);
    return names;
}

void DeviceProtocol::handle(const NmeaFields &f, QList<DeviceRequest> &out)
{
    const QByteArray name = f[0].toLatin1();
    const Entry *e = entryFor(name.constData(), name.size());
    if (!e || f.size() < e->fieldCount)
        return;              // fewer fields than the request is read for
    switch (e - kRequests) { // in the order of kRequests
    case 0:
        onQrloc(f, out);
        break;
    case 1:
        onQrplo(f, out);
        break;
    case 2:
        onQrset(f, out);
        break;
    default:
        onQrfle(f, out);
        break;
    }
}

void DeviceProtocol::onQrloc(const NmeaFields &f, QList<DeviceRequest> &out)
{
    DeviceRequest e;
    if (!gpsSignedCoords(f[1], f[2], f[3], f[4], &e.latText, &e.lonText))
        return;
    e.kind = DeviceRequest::Snapshot;
    e.format = m_format;
    e.width = m_snapWidth;
    e.height = m_snapHeight;
    out << e;
}

void DeviceProtocol::onQrplo(const NmeaFields &f, QList<DeviceRequest> &out)
{
    DeviceRequest e;
    if (!gpsSignedCoords(f[1], f[2], f[3], f[4], &e.latText, &e.lonText))
        return;
    e.kind = DeviceRequest::MoveMapRepeated;
    out << e;
}

void DeviceProtocol::onQrset(const NmeaFields &f, QList<DeviceRequest> &out)
{
    const int zoom = f[1].toInt();
    if (zoom >= 3 && zoom <= 19) {
        DeviceRequest e;
        e.kind = DeviceRequest::SetZoom;
        e.zoom = zoom;
        out << e;
    }
    if (f[2] == QLatin1String("N") || f[2] == QLatin1String("S")) {
        DeviceRequest e;
        e.kind = DeviceRequest::SetMapType;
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
        DeviceRequest e;
        e.kind = DeviceRequest::SizeRefused;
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

void DeviceProtocol::onQrfle(const NmeaFields &f, QList<DeviceRequest> &out)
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
    DeviceRequest e;
    e.fileSize = size;
    // A leading "." covers "." and "..", and keeps a device from planting hidden files (.bashrc, a
    // .profile) or touching the tab's own temporary files.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
        std::any_of(name.begin(), name.end(), isUnsafeInName) || size > kMaxFileBytes) {
        m_file.refused = true;
        e.kind = DeviceRequest::FileRefused;
        e.fileName = sent;
        out << e;
        return;
    }
    m_file.name = name;
    e.kind = DeviceRequest::FileStarted;
    e.fileName = name;
    out << e;
    if (size == 0) {
        e.kind = DeviceRequest::FileComplete;
        out << e;
    }
}

void DeviceProtocol::takeFileBytes(const char *data, qint64 size, QList<DeviceRequest> &out)
{
    const qint64 n = qMin(fileBytesLeft(), size);
    if (!m_file.refused)
        m_file.data.append(data, int(n));
    m_file.received += n;
    if (m_file.received < m_file.size)
        return;
    if (!m_file.refused) {
        DeviceRequest e;
        e.kind = DeviceRequest::FileComplete;
        e.fileName = m_file.name;
        e.fileSize = m_file.size;
        e.received = m_file.received;
        e.data = m_file.data;
        out << e;
    }
    m_file = File();
}

QList<DeviceRequest> DeviceProtocol::abortFile()
{
    QList<DeviceRequest> out;
    if (m_file.active && !m_file.refused) {
        DeviceRequest e;
        e.kind = DeviceRequest::FileAborted;
        e.fileName = m_file.name;
        e.fileSize = m_file.size;
        e.received = m_file.received;
        out << e;
    }
    m_file = File();
    return out;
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
