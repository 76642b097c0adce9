// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QTime>

#include <QVector>

#include <array>
#include <functional>
#include <optional>

class QImage;

// The GPS tab's sentence parser, free of widgets: bytes from the active source go in, and what the
// tab has to do comes out as a list of events (label texts, map calls, a picture to send back, a
// pushed file). A sentence is whatever lies between a "$" and the next "*"; the checksum is never
// looked at.
//
// Bytes are taken strictly in arrival order, so how the source cuts them into chunks never matters:
// a zero byte drops the unfinished sentence before it, a "*" without a "$" before it is skipped, and
// a "$" after a "*" begins the next sentence. Only a file that stalls (abortFile()) can make two
// ways of cutting the same bytes end differently.

// Texts a sentence gives the tab's labels; a label without one keeps what it shows. The members are
// named after the labels' object names.
struct GpsLabels
{
    std::optional<QString> label_latitude;      // "30.3353900N"
    std::optional<QString> label_latitude_2;    // "=30°20.1234'N"
    std::optional<QString> label_longitude;     // "120.5094633E"
    std::optional<QString> label_longitude_2;   // "=120°30.5678'E"
    std::optional<QString> label_gps_utc_data;  // "2013年05月01日"
    std::optional<QString> label_gps_utc_time;  // "08时15分30.250秒"
    std::optional<QString> label_gps_utc8_data; // Beijing time, same patterns
    std::optional<QString> label_gps_utc8_time;
    std::optional<QString> label_gps_seed;     // "10.000m/s"
    std::optional<QString> label_gps_seed_2;   // "=36.0km/h"
    std::optional<QString> label_lgps_high;    // "56.1米"
    std::optional<QString> label_gps_num;      // satellites in use
    std::optional<QString> label_gps_num_view; // satellites in view
    std::optional<QString> label_gps_location; // "未定位", "2D定位", "3D定位"

    struct Member
    {
        const char *objectName;
        std::optional<QString> GpsLabels::*text;
    };
    // Every label, in the order above: for (const auto &m : GpsLabels::members()) labels.*m.text ...
    static const std::array<Member, 14> &members();

    bool isEmpty() const;
    // Takes every text that newer has.
    void update(const GpsLabels &newer);
    bool operator==(const GpsLabels &o) const;
    bool operator!=(const GpsLabels &o) const { return !(*this == o); }
};

enum class GpsMapType { Normal, Hybrid };

// One satellite of a GSV cycle; -1 where its field was empty.
struct GpsSatellite
{
    int prn = -1;
    int elevation = -1; // degrees above the horizon, 0..90
    int azimuth = -1;   // degrees from true north, 0..359
    int snr = -1;       // dB-Hz
    bool operator==(const GpsSatellite &o) const
    {
        return prn == o.prn && elevation == o.elevation && azimuth == o.azimuth && snr == o.snr;
    }
};

// A valid position as the receiver gave it: what a track records and exports.
struct GpsFix
{
    QDateTime utc;                  // RMC date and time; invalid until the receiver has sent a date
    double latitude = 0;            // decimal degrees at the receiver's precision, negative south
    double longitude = 0;           // negative west
    std::optional<double> altitude; // metres, from a GGA of the same second
    bool operator==(const GpsFix &o) const
    {
        return utc == o.utc && latitude == o.latitude && longitude == o.longitude && altitude == o.altitude;
    }
};
enum class GpsImageFormat { Rgb565, Jpg };

// One thing the tab has to do. Only the members named for a kind are meaningful.
struct GpsEvent
{
    enum Kind {
        SetLabels,       // labels: set each label that has a text
        MoveMap,         // lon, lat: "fixed_position(lon,lat);" once (a valid GPRMC)
        MoveMapRepeated, // lon, lat: the same call three times, 1000 ms apart (QRPLO)
        SetZoom,         // zoom: "my_setzoom(z);", 3..19
        SetMapType,      // mapType: "my_setMapType(BMAP_NORMAL_MAP);" or (BMAP_HYBRID_MAP)
        SnapshotRequest, // lon, lat, format, width, height: move the map, wait 10 ms, take a
                         // width x height picture and send it back in a map image reply (QRLOC)
        FileStarted,     // fileName, fileSize: create or truncate the file in the working directory
        FileComplete,    // fileName, fileSize, data: write the file's whole content and close it
        FileAborted,     // fileName, fileSize, received: the bytes stopped coming (abortFile() or
                         // clear()); remove the partial file and say so
        FileRefused,     // fileName (the name as sent), fileSize: the name or size cannot be used;
                         // the announced bytes are swallowed (until they stop coming: abortFile())
                         // and nothing else is reported for them
        SizeRefused,     // askedWidth, askedHeight (as sent): a picture size past kMaxSnapSide; the
                         // size stays as it was
        Fix,             // fix, and lon, lat as the map reads them: a valid RMC of any talker, a
                         // point of the trail and of the recorded track
        FixAltitude,     // fix.utc, fix.altitude: a GGA of the same second as the last Fix, which
                         // came without one
        Satellites,      // talker, signal, satellites: a GSV cycle of one talker ended (signal is
                         // the NMEA 4.10 signal ID, empty before that version)
    };

    Kind kind = SetLabels;
    GpsLabels labels;
    // Map positions as the page reads them: decimal degrees without leading zeros ("4.3470466",
    // "-0.5000000"); the labels keep the texts with them.
    QString lon, lat;
    int zoom = 0;
    GpsMapType mapType = GpsMapType::Normal;
    GpsImageFormat format = GpsImageFormat::Rgb565;
    quint16 width = 0, height = 0;
    int askedWidth = 0, askedHeight = 0;
    QString fileName;
    qint64 fileSize = 0;
    qint64 received = 0;
    QByteArray data;
    GpsFix fix;
    QString talker, signal;
    QVector<GpsSatellite> satellites;

    // The page call this event makes: fixed_position for the three map moves, my_setzoom,
    // my_setMapType; empty for the others.
    QString script() const;
    bool operator==(const GpsEvent &o) const;
    bool operator!=(const GpsEvent &o) const { return !(*this == o); }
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

class GpsParser
{
    Q_DECLARE_TR_FUNCTIONS(GpsParser)

public:
    // Longest sentence body (the bytes between "$" and "*") that is handled: 30719 characters of
    // four GB18030 bytes each fit. A sentence that grows past it without a "*" is dropped whole,
    // and the search for the next "$" goes on from the byte that made it too long; the parser never
    // holds more than this plus the "$" between two chunks.
    static constexpr int kMaxSentenceBytes = 128 * 1024;
    // Largest file a device may push with "QRFLE"; a larger one is refused (its bytes swallowed).
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // Largest side of the map picture a device may ask for with "QRSET": a picture costs the window
    // its making and the link 2 bytes a pixel, so a device must not be able to ask for gigabytes.
    static constexpr int kMaxSnapSide = 1024;
    // Time-out the tab is meant to use for a file whose bytes stop coming before it calls
    // abortFile(), counted from the last chunk that brought some.
    static constexpr int kFileStallMs = 5000;

    // Takes the next bytes from the source and handles every sentence they complete; returns what
    // the tab must do, in order. File content announced by "QRFLE" is taken raw (zero bytes, "$"
    // and "*" included) across as many chunks as it needs, then parsing goes on behind it.
    QList<GpsEvent> feed(const QByteArray &chunk) { return feed(chunk.constData(), chunk.size()); }
    QList<GpsEvent> feed(const char *data, qsizetype size);

    // Forgets the unfinished sentence (the TCP source started or stopped, its client left). A file
    // still being collected is given up: a FileAborted event, unless it was refused.
    QList<GpsEvent> clear();
    // Bytes held for the next chunk: the unfinished sentence from its "$" on.
    qsizetype buffered() const { return m_pending.size(); }

    // "QRFLE" content still to come.
    bool collectingFile() const { return m_file.active; }
    qint64 fileReceived() const { return m_file.received; }
    // The tab's stall time-out, also for a refused file (whose bytes may never come): drops the
    // partial file (a FileAborted event, none for a refused file) and parses whatever comes next as
    // sentences again.
    QList<GpsEvent> abortFile();

    // The position of the last valid GPRMC, as the labels show it ("-" for south and west).
    bool hasPosition() const { return m_hasPosition; }
    QString latitudeText() const { return m_latText; }  // "0" until the first valid GPRMC
    QString longitudeText() const { return m_lonText; } // "0" until then
    // The map move to the stored position (the tab's gps_updata_location): one MoveMap event, or
    // none while no position has been stored.
    QList<GpsEvent> updateLocation() const;

    GpsImageFormat imageFormat() const { return m_format; }
    quint16 snapWidth() const { return m_snapWidth; }
    quint16 snapHeight() const { return m_snapHeight; }
    // Date and time of the GPRMC sentences, kept apart; utc() is valid once both have been set.
    QDate utcDate() const { return m_utcDate; }
    QTime utcTime() const { return m_utcTime; }
    QDateTime utc() const;

    // Every label text given so far (what the labels show, leaving their form defaults aside).
    const GpsLabels &labels() const { return m_labels; }

    // Names of the sentences acted on, in the order they are compared; the GP forms stand for the
    // same sentence from every talker of talkers().
    static QList<QByteArray> sentenceNames();
    // The talkers whose RMC, VTG, GGA, GSA, GSV and GLL are read: GPS, combined, GLONASS, Galileo,
    // BeiDou (two names), QZSS (two names), NavIC.
    static QList<QByteArray> talkers();

    // A talker that has sent no GSV for this long no longer counts towards the satellites in view.
    static constexpr qint64 kInViewExpiryMs = 10000;
    // Milliseconds on a clock that only goes forward; tests drive their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    struct Fields;
    using Handler = void (GpsParser::*)(const Fields &, QList<GpsEvent> &);
    struct Entry
    {
        const char *name;
        int nameLength;
        int fieldCount; // fields a sentence needs for its handler (the name is field 0)
        Handler handler;
        bool anyTalker; // name is the three letters after one of talkers()
    };
    static const Entry kTable[];

    void handleSentence(const char *body, qsizetype size, QList<GpsEvent> &out);
    void dispatch(const Entry &e, const QString &text, QList<GpsEvent> &out);
    void setLabels(const GpsLabels &l, QList<GpsEvent> &out);
    void takeFileBytes(const char *&p, const char *end, QList<GpsEvent> &out);
    QString inViewText() const;
    qint64 now() const;
    void collectCycle(const QString &talker, const QString &signal, const Fields &f, int groups,
                      QList<GpsEvent> &out);

    void onQrloc(const Fields &f, QList<GpsEvent> &out);
    void onQrplo(const Fields &f, QList<GpsEvent> &out);
    void onQrset(const Fields &f, QList<GpsEvent> &out);
    void onQrfle(const Fields &f, QList<GpsEvent> &out);
    static bool matches(const Entry &e, const char *name, qsizetype length);
    void onGprmc(const Fields &f, QList<GpsEvent> &out);
    void onGpvtg(const Fields &f, QList<GpsEvent> &out);
    void onGpgga(const Fields &f, QList<GpsEvent> &out);
    void onGpgsa(const Fields &f, QList<GpsEvent> &out);
    void onGpgsv(const Fields &f, QList<GpsEvent> &out);
    void onGpgll(const Fields &f, QList<GpsEvent> &out);

    QByteArray m_pending; // "$" and the unfinished body, or empty outside a sentence

    struct File
    {
        bool active = false;
        bool refused = false;
        QString name;
        qint64 size = 0;
        qint64 received = 0;
        QByteArray data;
    } m_file;

    bool m_hasPosition = false;
    GpsUnits m_units = GpsUnits::translated();
    QString m_latText = QStringLiteral("0");
    QString m_lonText = QStringLiteral("0");
    QDate m_utcDate;
    QTime m_utcTime;
    GpsImageFormat m_format = GpsImageFormat::Rgb565;
    quint16 m_snapWidth = 320;
    quint16 m_snapHeight = 240;
    GpsLabels m_labels;

    Clock m_clock;
    struct InView
    {
        QString text;
        qint64 at = 0;
    };
    QList<QPair<QString, InView>> m_inView; // per talker, at most one entry each
    struct Cycle
    {
        int total = 0, next = 0;
        QVector<GpsSatellite> satellites;
    };
    QList<QPair<QString, Cycle>> m_cycles; // per talker and one-character signal ID: a few dozen
    QTime m_ggaTime;                       // time and altitude of the last GGA
    std::optional<double> m_ggaAltitude;
    QTime m_fixTime; // time of the last Fix, and whether it still waits for its altitude
    bool m_fixWantsAltitude = false;
};

// Decimal-degree text of an NMEA coordinate field: the degree digits as they stand (2 when the
// first "." is at index 4, else 3), ".", and 7 digits of the minutes / 60, truncated; minute digits
// past the 5th decimal are ignored ("3020.1234" gives "30.3353900", "12030.5678" "120.5094633").
// Empty when the field is not a coordinate: digits, an optional "." and decimals, and whole minutes
// below 60.
QString gps_coord_text(QStringView field);
// "=", the degree digits, "°", the minutes as received, "'", the hemisphere: "=30°20.1234'N".
// Meant for fields gps_coord_text() accepts.
QString gpsDegreesMinutesText(QStringView field, QStringView hemisphere);
// A signed decimal-degree text as a number the map page reads: leading zeros of the whole degrees
// dropped, one kept ("004.3470466" gives "4.3470466", "-00.5000000" gives "-0.5000000").
QString gpsMapNumber(QStringView degrees);
// The signed decimal degrees of a coordinate field gps_coord_text() accepts, every minute digit
// counted; negative unless the hemisphere is N or E (as the labels read it).
std::optional<double> gpsCoordValue(QStringView field, QStringView hemisphere);

// The reply to "QRLOC": "$", 0x02, 0xFD, the payload length as 32-bit little-endian, the payload,
// 0xFD, 0x02. The length is the payload's own in both formats (for JPG, the file's length).
QByteArray mapImageReply(const QByteArray &payload);
// A picture as the RGB565 payload: rows from the top, pixels left to right, 16 bits little-endian
// each (red's top 5 bits in 15..11, green's top 6 in 10..5, blue's top 5 in 4..0). Colours are
// taken as stored premultiplied, i.e. over black: the zero pixels of a cut beyond the page give 0.
QByteArray rgb565Payload(const QImage &image);
