// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <QVector>

#include <functional>
#include <optional>

struct NmeaFields;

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

// What a receiver's sentence says, in its own terms. Only the members named for a kind are
// meaningful; the texts are the fields as they came, for whoever shows them.
struct GpsFact
{
    enum Kind {
        Position,    // a valid RMC of any talker: latText, lonText, the four fields, and fix
        Time,        // an RMC's date and time: date, time (each invalid when the sentence had none),
                     // utc (every date and time so far; invalid until both have come)
        Speed,       // VTG: speedField (km/h as sent) and metresPerSecond
        Altitude,    // GGA: altitudeField, satellitesUsed (empty when the field was)
        FixMode,     // GSA: fixMode 1 (none), 2 (2D) or 3 (3D)
        InView,      // GSV: inView, the latest "in view" field of each talker still heard
        Satellites,  // a GSV cycle of one talker ended: talker, signal (the NMEA 4.10 signal ID,
                     // empty before that version), satellites
        FixAltitude, // fix.utc, fix.altitude: a GGA of the same second as the last Position, which
                     // came without one
    };

    Kind kind = Position;
    // Signed decimal degrees at the receiver's precision ("30.3353900", "-004.3470466").
    QString latText, lonText;
    QString latField, latHemisphere, lonField, lonHemisphere;
    GpsFix fix;
    QDate date;
    QTime time;
    QDateTime utc;
    QString speedField;
    double metresPerSecond = 0;
    QString altitudeField, satellitesUsed;
    int fixMode = 0;
    QStringList inView;
    QString talker, signal;
    QVector<GpsSatellite> satellites;

    bool operator==(const GpsFact &o) const;
    bool operator!=(const GpsFact &o) const { return !(*this == o); }
};

// Turns a receiver's sentences (RMC, VTG, GGA, GSA, GSV, GLL of every talker of talkers()) into
// facts, keeping what later sentences build on: the last position, the date and time, the GSV
// cycles and who is in view.
class NmeaDecoder
{
public:
    // Whether a sentence of this name is one of ours.
    static bool handles(const char *name, qsizetype length);
    // Names of the sentences read, the GP forms standing for every talker of talkers().
    static QList<QByteArray> sentenceNames();
    // GPS, combined, GLONASS, Galileo, BeiDou (two names), QZSS (two names), NavIC.
    static QList<QByteArray> talkers();

    // A sentence handles() takes; what it says is added to out.
    void decode(const NmeaFields &fields, QList<GpsFact> &out);

    // The position of the last valid RMC, with "-" for south and west ("0" until the first).
    bool hasPosition() const { return m_hasPosition; }
    QString latitudeText() const { return m_latText; }
    QString longitudeText() const { return m_lonText; }
    // Date and time of the RMC sentences, kept apart; utc() is valid once both have been set.
    QDate utcDate() const { return m_utcDate; }
    QTime utcTime() const { return m_utcTime; }
    QDateTime utc() const;

    // A talker that has sent no GSV for this long no longer counts towards the satellites in view.
    static constexpr qint64 kInViewExpiryMs = 10000;
    // Milliseconds on a clock that only goes forward; tests drive their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    void onRmc(const NmeaFields &f, QList<GpsFact> &out);
    void onVtg(const NmeaFields &f, QList<GpsFact> &out);
    void onGga(const NmeaFields &f, QList<GpsFact> &out);
    void onGsa(const NmeaFields &f, QList<GpsFact> &out);
    void onGsv(const NmeaFields &f, QList<GpsFact> &out);
    void collectCycle(const QString &talker, const QString &signal, const NmeaFields &f, int groups,
                      QList<GpsFact> &out);
    qint64 now() const;

    bool m_hasPosition = false;
    QString m_latText = QStringLiteral("0");
    QString m_lonText = QStringLiteral("0");
    QDate m_utcDate;
    QTime m_utcTime;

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
    QTime m_fixTime; // time of the last Position, and whether it still waits for its altitude
    bool m_fixWantsAltitude = false;
};

// Decimal-degree text of an NMEA coordinate field: the degree digits as they stand (2 when the
// first "." is at index 4, else 3), ".", and 7 digits of the minutes / 60, truncated; minute digits
// past the 5th decimal are ignored ("3020.1234" gives "30.3353900", "12030.5678" "120.5094633").
// Empty when the field is not a coordinate: digits, an optional "." and decimals, and whole minutes
// below 60.
QString gps_coord_text(QStringView field);
// The signed decimal degrees of a coordinate field gps_coord_text() accepts, every minute digit
// counted; negative unless the hemisphere is N or E.
std::optional<double> gpsCoordValue(QStringView field, QStringView hemisphere);
// Signed decimal-degree texts of a latitude and a longitude with their hemispheres ("-" unless N,
// unless E); false when either field is not a coordinate.
bool gpsSignedCoords(QStringView lat, QStringView ns, QStringView lon, QStringView ew, QString *latText,
                     QString *lonText);
