// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/mapscript.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;
struct NmeaFields;

enum class GpsImageFormat { Rgb565, Jpg };

// One thing a device asks of the tab. Only the members named for a kind are meaningful.
struct DeviceRequest
{
    enum Kind {
        MoveMapRepeated, // latText, lonText: the same map move three times, 1000 ms apart (QRPLO)
        Snapshot,        // latText, lonText, format, width, height: move the map, wait 10 ms, take a
                         // width x height picture and send it back in a map image reply (QRLOC)
        SetZoom,         // zoom: 3..19 (QRSET)
        SetMapType,      // mapType (QRSET)
        SizeRefused,     // askedWidth, askedHeight (as sent): a picture size past kMaxSnapSide; the
                         // size stays as it was
        FileStarted,     // fileName, fileSize: create or truncate the file in the working directory
        FileComplete,    // fileName, fileSize, data: write the file's whole content and close it
        FileAborted,     // fileName, fileSize, received: the bytes stopped coming (abortFile());
                         // remove the partial file and say so
        FileRefused,     // fileName (the name as sent), fileSize: the name or size cannot be used;
                         // the announced bytes are swallowed (until they stop coming: abortFile())
                         // and nothing else is reported for them
    };

    Kind kind = MoveMapRepeated;
    // Signed decimal-degree texts, as a receiver's position (see GpsFact).
    QString latText, lonText;
    int zoom = 0;
    GpsMapType mapType = GpsMapType::Normal;
    GpsImageFormat format = GpsImageFormat::Rgb565;
    quint16 width = 0, height = 0;
    int askedWidth = 0, askedHeight = 0;
    QString fileName;
    qint64 fileSize = 0;
    qint64 received = 0;
    QByteArray data;

    bool operator==(const DeviceRequest &o) const;
    bool operator!=(const DeviceRequest &o) const { return !(*this == o); }
};

// A device's own sentences on the GPS link: QRLOC (a picture of the map around a place), QRPLO (move
// the map there), QRSET (zoom, map type, picture format and size) and QRFLE (a file pushed to the
// working directory, its bytes raw after the sentence). Keeps the picture settings between requests
// and collects a pushed file.
class DeviceProtocol
{
public:
    // Largest file a device may push with "QRFLE"; a larger one is refused (its bytes swallowed).
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // Largest side of the map picture a device may ask for with "QRSET": a picture costs the window
    // its making and the link 2 bytes a pixel, so a device must not be able to ask for gigabytes.
    static constexpr int kMaxSnapSide = 1024;
    // Time-out the tab is meant to use for a file whose bytes stop coming before it calls
    // abortFile(), counted from the last chunk that brought some.
    static constexpr int kFileStallMs = 5000;

    // Whether a sentence of this name is a device's request.
    static bool handles(const char *name, qsizetype length);
    static QList<QByteArray> sentenceNames();

    // A sentence handles() takes; what it asks for is added to out.
    void handle(const NmeaFields &fields, QList<DeviceRequest> &out);

    // "QRFLE" content still to come: the next fileBytesLeft() bytes of the link are the file's,
    // whatever they hold.
    bool collectingFile() const { return m_file.active; }
    qint64 fileReceived() const { return m_file.received; }
    qint64 fileBytesLeft() const { return m_file.size - m_file.received; }
    // Takes up to fileBytesLeft() bytes of it.
    void takeFileBytes(const char *data, qint64 size, QList<DeviceRequest> &out);
    // The bytes stopped coming, also for a refused file (whose bytes may never come): drops the
    // partial file (a FileAborted request, none for a refused file).
    QList<DeviceRequest> abortFile();

    GpsImageFormat imageFormat() const { return m_format; }
    quint16 snapWidth() const { return m_snapWidth; }
    quint16 snapHeight() const { return m_snapHeight; }

private:
    void onQrloc(const NmeaFields &f, QList<DeviceRequest> &out);
    void onQrplo(const NmeaFields &f, QList<DeviceRequest> &out);
    void onQrset(const NmeaFields &f, QList<DeviceRequest> &out);
    void onQrfle(const NmeaFields &f, QList<DeviceRequest> &out);

    struct File
    {
        bool active = false;
        bool refused = false;
        QString name;
        qint64 size = 0;
        qint64 received = 0;
        QByteArray data;
    } m_file;

    GpsImageFormat m_format = GpsImageFormat::Rgb565;
    quint16 m_snapWidth = 320;
    quint16 m_snapHeight = 240;
};

// The reply to "QRLOC": "$", 0x02, 0xFD, the payload length as 32-bit little-endian, the payload,
// 0xFD, 0x02. The length is the payload's own in both formats (for JPG, the file's length).
QByteArray mapImageReply(const QByteArray &payload);
// A picture as the RGB565 payload: rows from the top, pixels left to right, 16 bits little-endian
// each (red's top 5 bits in 15..11, green's top 6 in 10..5, blue's top 5 in 4..0). Colours are
// taken as stored premultiplied, i.e. over black: the zero pixels of a cut beyond the page give 0.
QByteArray rgb565Payload(const QImage &image);
