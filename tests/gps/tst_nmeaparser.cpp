// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/gpspresenter.h"
#include "tools/gps/gpsreader.h"
#include "tools/gps/gpstrack.h"
#include "tools/gps/mapscript.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

#include <cmath>

// Exercises the GPS tab's input path end to end: raw link bytes go into a GpsReader, which frames
// NMEA and device sentences, and each resulting GpsFact is handed to a GpsPresenter for label
// texts, as Pipe joins them. Most tests turn the events into one text line per effect with
// describe() and compare those lists, so a sentence's labels, map moves, snapshots and file
// transfers are all checked in one place. Further tests feed the same bytes cut in many ways, real
// receiver logs, satellite cycles, altitude pairing, GPX output, track bounds and the map image
// reply. GpsFix is declared as a metatype so gpxWriter_data can carry it in a QTest column.
Q_DECLARE_METATYPE(GpsFix)

using Chunks = QList<QByteArray>;
using Labels = QMap<QString, QString>; // object name -> text

namespace {

// Wraps UTF-8 literals so expected Chinese label texts compare as QString rather than going
// through the Latin-1 conversion of a plain char literal.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A literal with its zero bytes.
template <int N> QByteArray raw(const char (&text)[N])
{
    // N counts the terminating zero, so N - 1 keeps every byte including embedded zeros, which a
    // plain const char* conversion would stop at.
    return QByteArray(text, N - 1);
}

// Printable ASCII as it is, everything else as \xNN.
QString escaped(const QByteArray &data)
{
    // Used for received file contents, so a byte that is a zero or a control character shows up
    // readably in the compared line; for example a zero byte becomes \x00.
    QString s;
    for (char c : data) {
        const uchar b = uchar(c);
        // The backslash is escaped too, so a literal \x in the data can never be mistaken for an
        // escaped byte.
        if (b >= 0x20 && b < 0x7F && b != '\\')
            s += QLatin1Char(c);
        else
            s += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return s;
}

// Only Jpg and the other format are distinguished; every value other than Jpg prints as RGB565.
QString formatName(GpsImageFormat f)
{
    return f == GpsImageFormat::Jpg ? QStringLiteral("JPG") : QStringLiteral("RGB565");
}

// The form's object name of each label text, in the order of GpsLabel.
const char *const kLabelNames[kGpsLabelCount] = {
    "label_latitude",     "label_latitude_2",   "label_longitude",     "label_longitude_2",
    "label_gps_utc_data", "label_gps_utc_time", "label_gps_utc8_data", "label_gps_utc8_time",
    "label_gps_seed",     "label_gps_seed_2",   "label_lgps_high",     "label_gps_num",
    "label_gps_num_view", "label_gps_location",
};

// One thing read from the link, with the label texts the presenter made of it.
struct Item
{
    GpsEvent event;
    // Empty unless the event is a GpsFact, since only facts go through the presenter.
    GpsLabelTexts labels;
    // Exactly one of fact() and request() is non-null for each event, which describe() relies on
    // when it dereferences request() without a check.
    const GpsFact *fact() const { return std::get_if<GpsFact>(&event); }
    const DeviceRequest *request() const { return std::get_if<DeviceRequest>(&event); }
};
using Items = QList<Item>;

// The reader and the presenter, joined as the tab joins them.
class Pipe
{
public:
    // Each call returns only the events of this chunk; state such as a half-read sentence or a
    // file in progress stays inside reader between calls.
    Items feed(const QByteArray &chunk) { return present(reader.feed(chunk)); }
    Items clear() { return present(reader.clear()); }
    Items abortFile() { return present(reader.abortFile()); }
    const GpsLabelTexts &labels() const { return presenter.labels(); }
    const NmeaDecoder &decoder() const { return reader.decoder(); }
    const DeviceProtocol &device() const { return reader.device(); }

    // Public so tests can inspect buffering and file state and set the decoder's clock directly.
    GpsReader reader;
    GpsPresenter presenter;

private:
    // Runs in event order, so the presenter sees facts in the same order the reader produced them
    // and its accumulated labels match what the tab would show.
    Items present(const QList<GpsEvent> &events)
    {
        Items out;
        for (const GpsEvent &e : events) {
            const auto *fact = std::get_if<GpsFact>(&e);
            out << Item{e, fact ? presenter.present(*fact) : GpsLabelTexts()};
        }
        return out;
    }
};

// The map move back to the stored position, as the tab makes it: none until there is one.
QStringList moveToPosition(const NmeaDecoder &d)
{
    // Without a stored fix the tab makes no move at all rather than moving to the "0","0" texts
    // the decoder reports before its first fix.
    if (!d.hasPosition())
        return {};
    return {QStringLiteral("map ") + MapScript::moveTo(d.longitudeText(), d.latitudeText())};
}

QStringList labelLines(const GpsLabelTexts &labels)
{
    QStringList out;
    // Labels a fact leaves unset are skipped, so a line appears only for texts the sentence
    // actually produced.
    for (int i = 0; i < kGpsLabelCount; ++i)
        if (const auto &text = labels[GpsLabel(i)])
            out << QString::fromLatin1(kLabelNames[i]) + QLatin1Char('=') + *text;
    return out;
}

// One line per thing the tab is asked to do: "label=text" for each label a sentence sets, the page
// call for map moves, and a short form for the rest.
QStringList describe(const Items &items)
{
    // Order within one fact is the map move first, then the labels in GpsLabel order, which the
    // expected lists in the data functions follow.
    QStringList out;
    for (const Item &item : items) {
        if (const GpsFact *f = item.fact()) {
            // Only Position facts move the map; other fact kinds contribute just their labels.
            if (f->kind == GpsFact::Position)
                out << QStringLiteral("map ") + MapScript::moveTo(f->lonText, f->latText);
            // The trail, the track and the sky view take the rest; tested on their own.
            out << labelLines(item.labels);
            continue;
        }
        // Every non-fact event is a DeviceRequest, and each of its kinds has its own line form
        // below.
        const DeviceRequest &e = *item.request();
        switch (e.kind) {
        case DeviceRequest::MoveMapRepeated:
            // The "x3" marks the repeated move a QRPLO sentence asks for, keeping it apart from
            // the plain move of a GPRMC fix.
            out << QStringLiteral("map x3 ") + MapScript::moveTo(e.lonText, e.latText);
            break;
        case DeviceRequest::SetZoom:
            out << MapScript::setZoom(e.zoom);
            break;
        case DeviceRequest::SetMapType:
            out << MapScript::setMapType(e.mapType);
            break;
        case DeviceRequest::Snapshot:
            // The snapshot line carries the format, the size and the position together, so a QRSET
            // change shows up in the next QRLOC's line.
            out << QStringLiteral("snapshot %1 %2x%3 %4")
                       .arg(formatName(e.format))
                       .arg(e.width)
                       .arg(e.height)
                       .arg(MapScript::moveTo(e.lonText, e.latText));
            break;
        case DeviceRequest::FileStarted:
            out << QStringLiteral("file start %1 %2").arg(e.fileName).arg(e.fileSize);
            break;
        case DeviceRequest::FileComplete:
            // File contents pass through escaped() so zero bytes and control bytes in a received
            // file can be compared as text.
            out << QStringLiteral("file done %1 %2").arg(e.fileName, escaped(e.data));
            break;
        case DeviceRequest::FileAborted:
            // Received over size shows how far a stalled or cleared transfer got, for example 2/5
            // after two of five bytes.
            out << QStringLiteral("file aborted %1 %2/%3").arg(e.fileName).arg(e.received).arg(e.fileSize);
            break;
        case DeviceRequest::FileRefused:
            out << QStringLiteral("file refused %1 %2").arg(e.fileName).arg(e.fileSize);
            break;
        case DeviceRequest::SizeRefused:
            out << QStringLiteral("size refused %1x%2").arg(e.askedWidth).arg(e.askedHeight);
            break;
        }
    }
    return out;
}

// Events of all chunks are collected first and described together, so the result is independent of
// where chunk boundaries fall.
QStringList feedAll(Pipe &p, const Chunks &chunks)
{
    Items items;
    for (const QByteArray &c : chunks)
        items << p.feed(c);
    return describe(items);
}

// Map form of the label texts used where the order of labels does not matter, as in the receiver
// log checks.
Labels labelMap(const GpsLabelTexts &l)
{
    Labels m;
    for (int i = 0; i < kGpsLabelCount; ++i)
        if (const auto &text = l[GpsLabel(i)])
            m.insert(QString::fromLatin1(kLabelNames[i]), *text);
    return m;
}

// Cuts data into pieces of 1..maxPiece bytes, now and then an empty one.
Chunks irregularChunks(const QByteArray &data, quint32 seed, int maxPiece)
{
    // A fixed seed makes the cutting repeatable, so a failure can be reproduced from the seed
    // alone.
    QRandomGenerator rng(seed);
    Chunks out;
    int at = 0;
    while (at < data.size()) {
        // One draw in eight gives an empty chunk, which checks that feeding zero bytes changes
        // nothing; otherwise the length is 1 to maxPiece.
        const int n = rng.bounded(8) == 0 ? 0 : 1 + int(rng.bounded(quint32(maxPiece)));
        // mid() clips at the end of the data, so the last piece may be shorter than n and the loop
        // still ends.
        out << data.mid(at, n);
        at += n;
    }
    return out;
}

// A complete valid GPRMC with a fix, shared by the sentences rows and the cutAnywhere stream.
const char *kRmc = "$GPRMC,081530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n";

} // namespace

class TestNmeaParser : public QObject
{
    Q_OBJECT
private slots:
    void coordText_data();
    void coordText();
    void degreesMinutes_data();
    void degreesMinutes();
    void mapNumber_data();
    void mapNumber();
    void sentences_data();
    void sentences();
    void splitter_data();
    void splitter();
    void deviceFiles_data();
    void deviceFiles();
    void fileStallAndClear();
    void stateAfterSentences();
    void longSentences_data();
    void longSentences();
    void cutAnywhere();
    void receiverLogs_data();
    void receiverLogs();
    void gnssLogs_data();
    void gnssLogs();
    void satellitesInViewSum_data();
    void satellitesInViewSum();
    void satelliteCycles_data();
    void satelliteCycles();
    void fixAltitude_data();
    void fixAltitude();
    void gpxWriter_data();
    void gpxWriter();
    void trackBound();
    void mapImageReplyFrame_data();
    void mapImageReplyFrame();
    void rgb565Pixels();
};

// Coordinate fields are degrees followed by two minute digits, turned into decimal degrees with
// seven decimals that are truncated, not rounded; for example 3020.1234 gives 30 + 20.1234 / 60 =
// 30.33539, shown as 30.3353900.
void TestNmeaParser::coordText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("latitude") << "3020.1234"
                              << "30.3353900";
    QTest::newRow("longitude") << "12030.5678"
                               << "120.5094633";
    // 30.0001 / 60 is 0.50000166..., so truncation gives 0.5000016 where rounding would give
    // 0.5000017.
    QTest::newRow("truncated, not rounded") << "0030.0001"
                                            << "00.5000016";
    QTest::newRow("sixth decimal ignored") << "3644.759489"
                                           << "36.7459913";
    QTest::newRow("missing decimals are 0") << "1234.5"
                                            << "12.5750000";
    QTest::newRow("no decimals after the point") << "3020."
                                                 << "30.3333333";
    // Without a point the last two digits are still minutes: 12345 is 123 degrees and 45 minutes,
    // 45 / 60 = 0.75, giving 123.7500000.
    QTest::newRow("no point: three degree digits") << "12345"
                                                   << "123.7500000";
    // The degree digits keep their width, so a longitude field yields three degree digits and a
    // latitude two.
    QTest::newRow("leading zeros kept") << "00421.7851"
                                        << "004.3630850";
    QTest::newRow("zero") << "0000.0000"
                          << "00.0000000";
    QTest::newRow("largest minutes") << "8959.99999"
                                     << "89.9999998";
    // Each of the following malformed fields yields an empty text, which callers treat as no
    // coordinate.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("too short") << "4808"
                               << "";
    QTest::newRow("point too early") << "123.45"
                                     << "";
    QTest::newRow("letter in degrees") << "48a8.9993"
                                       << "";
    QTest::newRow("letter in decimals") << "3020.12x4"
                                        << "";
    QTest::newRow("second point") << "3020.12.4"
                                  << "";
    // Minutes must stay below 60, so 60.0000 is refused rather than carried into the next degree.
    QTest::newRow("sixty minutes") << "4860.0000"
                                   << "";
    QTest::newRow("sign") << "-3020.1234"
                          << "";
}

void TestNmeaParser::coordText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    // gps_coord_text takes only the field; hemisphere signs are added elsewhere, as the south and
    // west GPRMC rows show.
    QCOMPARE(gps_coord_text(field), text);
}

// The degree and minute form keeps the field's own digits: the degrees with their leading zeros,
// the minutes exactly as sent, all six decimals included, then the hemisphere letter.
void TestNmeaParser::degreesMinutes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("hemisphere");
    QTest::addColumn<QString>("text");
    QTest::newRow("latitude") << "3020.1234"
                              << "N" << u8("=30°20.1234'N");
    QTest::newRow("longitude") << "12030.5678"
                               << "E" << u8("=120°30.5678'E");
    QTest::newRow("zeros kept") << "00421.7851"
                                << "E" << u8("=004°21.7851'E");
    QTest::newRow("six decimals kept") << "3644.759484"
                                       << "S" << u8("=36°44.759484'S");
    // Without a point in the field the minutes appear without one too.
    QTest::newRow("no point") << "12345"
                              << "W" << u8("=123°45'W");
}

void TestNmeaParser::degreesMinutes()
{
    QFETCH(QString, field);
    QFETCH(QString, hemisphere);
    QFETCH(QString, text);
    QCOMPARE(gpsDegreesMinutesText(field, hemisphere), text);
}

// Turns a decimal degree text into the number written into the map call: leading degree zeros are
// dropped down to one digit before the point, and the sign is kept.
void TestNmeaParser::mapNumber_data()
{
    QTest::addColumn<QString>("degrees");
    QTest::addColumn<QString>("number");
    QTest::newRow("two digits") << "04.3470466"
                                << "4.3470466";
    // The sign stays even when the whole degrees are zero, so -00.5 becomes -0.5 and not 0.5.
    QTest::newRow("negative zero degrees") << "-00.5000000"
                                           << "-0.5000000";
    QTest::newRow("three digits") << "004.3630850"
                                  << "4.3630850";
    QTest::newRow("nothing to drop") << "120.5094633"
                                     << "120.5094633";
    // Only leading zeros go; a zero inside the degrees as in 075 loses its first zero only.
    QTest::newRow("inner zero kept") << "-075.7489333"
                                     << "-75.7489333";
    QTest::newRow("hundred") << "100.0000000"
                             << "100.0000000";
    QTest::newRow("zero") << "000.0000000"
                          << "0.0000000";
}

void TestNmeaParser::mapNumber()
{
    QFETCH(QString, degrees);
    QFETCH(QString, number);
    QCOMPARE(gpsMapNumber(degrees), number);
}

// Each row feeds chunks into one fresh Pipe and compares the described events in order; an empty
// list means the input produced no event that describe() reports.
void TestNmeaParser::sentences_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("expected");

    const QString fix3 = u8("label_gps_location=3D定位");
    // GPGSA reads only the fix mode field: 1 no fix, 2 for 2D, 3 for 3D.
    QTest::newRow("GPGSA 3D") << Chunks{"$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n"} << QStringList{fix3};
    // The checksum after the star is not checked: a wrong one gives the same label as a right one.
    QTest::newRow("GPGSA wrong checksum")
        << Chunks{"$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*00\r\n"} << QStringList{fix3};
    QTest::newRow("GPGSA no fix") << Chunks{"$GPGSA,A,1,,,*"} << QStringList{u8("label_gps_location=未定位")};
    QTest::newRow("GPGSA 2D") << Chunks{"$GPGSA,A,2*"} << QStringList{u8("label_gps_location=2D定位")};
    // Only the first character of the mode field is used, so 3x still reads as 3D.
    QTest::newRow("GPGSA first character decides") << Chunks{"$GPGSA,A,3x*"} << QStringList{fix3};
    // A mode other than 1, 2 or 3, an empty mode or a missing field sets no label.
    QTest::newRow("GPGSA other value") << Chunks{"$GPGSA,A,4*"} << QStringList{};
    QTest::newRow("GPGSA empty value") << Chunks{"$GPGSA,A,*"} << QStringList{};
    QTest::newRow("GPGSA too few fields") << Chunks{"$GPGSA,A*"} << QStringList{};

    // A valid GPRMC gives a map move and all latitude, longitude, UTC and UTC+8 texts; the map
    // uses gpsMapNumber of the longitude, then the latitude.
    QTest::newRow("GPRMC valid") << Chunks{kRmc} << QStringList{"map fixed_position(120.5094633,30.3353900);",
                                                                "label_latitude=30.3353900N",
                                                                u8("label_latitude_2==30°20.1234'N"),
                                                                "label_longitude=120.5094633E",
                                                                u8("label_longitude_2==120°30.5678'E"),
                                                                u8("label_gps_utc_data=2013年05月01日"),
                                                                u8("label_gps_utc_time=08时15分30.250秒"),
                                                                u8("label_gps_utc8_data=2013年05月01日"),
                                                                u8("label_gps_utc8_time=16时15分30.250秒")};
    // 20:15:30 UTC plus eight hours is 04:15:30, so the UTC+8 date moves on to 2 May while the UTC
    // date stays 1 May.
    QTest::newRow("GPRMC evening: Beijing date rolls over")
        << Chunks{"$GPRMC,201530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C"}
        << QStringList{
               "map fixed_position(120.5094633,30.3353900);", "label_latitude=30.3353900N",
               u8("label_latitude_2==30°20.1234'N"),          "label_longitude=120.5094633E",
               u8("label_longitude_2==120°30.5678'E"),        u8("label_gps_utc_data=2013年05月01日"),
               u8("label_gps_utc_time=20时15分30.250秒"),     u8("label_gps_utc8_data=2013年05月02日"),
               u8("label_gps_utc8_time=04时15分30.250秒")};
    // 15:59:59.99 UTC is 23:59:59.99 in UTC+8, still the same day; 16:00:00.00 UTC is exactly
    // midnight, so the UTC+8 date advances.
    QTest::newRow("GPRMC either side of Beijing midnight")
        << Chunks{"$GPRMC,155959.99,V,,,,,,,010513,,,N*", "$GPRMC,160000.00,V,,,,,,,010513,,,N*"}
        << QStringList{u8("label_gps_utc_data=2013年05月01日"),  u8("label_gps_utc_time=15时59分59.990秒"),
                       u8("label_gps_utc8_data=2013年05月01日"), u8("label_gps_utc8_time=23时59分59.990秒"),
                       u8("label_gps_utc_data=2013年05月01日"),  u8("label_gps_utc_time=16时00分00.000秒"),
                       u8("label_gps_utc8_data=2013年05月02日"), u8("label_gps_utc8_time=00时00分00.000秒")};
    // The two-digit year 99 is read as 2099, and eight hours past 23:59:59.99 on 31 December
    // carries through month and year into 2100-01-01.
    QTest::newRow("GPRMC end of year rolls over")
        << Chunks{"$GPRMC,235959.99,V,,,,,,,311299,,,N*"}
        << QStringList{u8("label_gps_utc_data=2099年12月31日"), u8("label_gps_utc_time=23时59分59.990秒"),
                       u8("label_gps_utc8_data=2100年01月01日"), u8("label_gps_utc8_time=07时59分59.990秒")};
    // With status V the coordinates are ignored even when present; only date and time are shown.
    QTest::newRow("GPRMC void: date and time only")
        << Chunks{"$GPRMC,081530.25,V,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*"}
        << QStringList{u8("label_gps_utc_data=2013年05月01日"), u8("label_gps_utc_time=08时15分30.250秒"),
                       u8("label_gps_utc8_data=2013年05月01日"), u8("label_gps_utc8_time=16时15分30.250秒")};
    QTest::newRow("GPRMC south and west")
        << Chunks{"$GPRMC,081530.25,A,3020.1234,S,12030.5678,W,0.5,54.7,010513,,,A*"}
        << QStringList{"map fixed_position(-120.5094633,-30.3353900);",
                       "label_latitude=-30.3353900S",
                       u8("label_latitude_2==30°20.1234'S"),
                       "label_longitude=-120.5094633W",
                       u8("label_longitude_2==120°30.5678'W"),
                       u8("label_gps_utc_data=2013年05月01日"),
                       u8("label_gps_utc_time=08时15分30.250秒"),
                       u8("label_gps_utc8_data=2013年05月01日"),
                       u8("label_gps_utc8_time=16时15分30.250秒")};
    // South and west make the decimal texts negative while the degree and minute texts keep their
    // digits and just change the letter.
    QTest::newRow("GPRMC near the equator and the prime meridian")
        << Chunks{"$GPRMC,081530,A,0420.8281,N,00030.0000,W,,,,,,A*"}
        << QStringList{
               "map fixed_position(-0.5000000,4.3471350);", "label_latitude=04.3471350N",
               u8("label_latitude_2==04°20.8281'N"),        "label_longitude=-000.5000000W",
               u8("label_longitude_2==000°30.0000'W"),      u8("label_gps_utc_time=08时15分30.000秒")};
    QTest::newRow("GPRMC one decimal of seconds")
        << Chunks{"$GPRMC,081530.2,V,,,,,,,,,,N*"} << QStringList{u8("label_gps_utc_time=08时15分30.200秒")};
    // The time text keeps two decimals of seconds and pads a third zero: .972 becomes .970, and .2
    // in the row above becomes .200.
    QTest::newRow("GPRMC third decimal of seconds ignored")
        << Chunks{"$GPRMC,171007.972,V,,,,,,,,,,N*"}
        << QStringList{u8("label_gps_utc_time=17时10分07.970秒")};
    // A fix with a missing coordinate still shows date and time but moves nothing.
    QTest::newRow("GPRMC empty coordinate with a fix")
        << Chunks{"$GPRMC,081530.25,A,,N,12030.5678,E,0.5,54.7,010513,,,A*"}
        << QStringList{u8("label_gps_utc_data=2013年05月01日"), u8("label_gps_utc_time=08时15分30.250秒"),
                       u8("label_gps_utc8_data=2013年05月01日"), u8("label_gps_utc8_time=16时15分30.250秒")};
    // Day 32 and hour 25 are both invalid, so neither date nor time labels appear.
    QTest::newRow("GPRMC no such day, no such hour")
        << Chunks{"$GPRMC,251530.25,V,,,,,,,320513,,,N*"} << QStringList{};
    QTest::newRow("GPRMC cut short") << Chunks{"$GPRMC,000344.03,A,4808.9992,N,4,02.3*05"} << QStringList{};
    QTest::newRow("GPRMC no fix, all empty") << Chunks{"$GPRMC,,V,,,,,,,,,,N*53"} << QStringList{};
    // Time and date from separate sentences are combined: the UTC+8 texts appear only once both
    // are known, after the second sentence supplies the date.
    QTest::newRow("GPRMC date and time kept apart")
        << Chunks{"$GPRMC,081530.25,V,,,,,,,,,,N*", "$GPRMC,,V,,,,,,,010513,,,N*"}
        << QStringList{u8("label_gps_utc_time=08时15分30.250秒"), u8("label_gps_utc_data=2013年05月01日"),
                       u8("label_gps_utc8_data=2013年05月01日"), u8("label_gps_utc8_time=16时15分30.250秒")};

    // The km/h field is divided by 3.6 for the m/s text, so 36.0 gives 10.000; the km/h text is
    // the field as sent.
    QTest::newRow("GPVTG") << Chunks{"$GPVTG,54.7,T,,M,0.5,N,36.0,K*48"}
                           << QStringList{"label_gps_seed=10.000m/s", "label_gps_seed_2==36.0km/h"};
    // 59.802 / 3.6 is 16.6116..., which rounds to 16.612 in three decimals.
    QTest::newRow("GPVTG rounds the third decimal")
        << Chunks{"$GPVTG,221.54,T,,M,32.273,N,59.802,K,A*3C"}
        << QStringList{"label_gps_seed=16.612m/s", "label_gps_seed_2==59.802km/h"};
    // An empty or non-numeric speed gives 0.000 m/s, while the km/h label still carries the raw
    // field.
    QTest::newRow("GPVTG empty speed") << Chunks{"$GPVTG,,T,,M,,N,,K,N*2C"}
                                       << QStringList{"label_gps_seed=0.000m/s", "label_gps_seed_2==km/h"};
    QTest::newRow("GPVTG not a number")
        << Chunks{"$GPVTG,,T,,M,,N,fast,K*"}
        << QStringList{"label_gps_seed=0.000m/s", "label_gps_seed_2==fastkm/h"};
    QTest::newRow("GPVTG too few fields") << Chunks{"$GPVTG,,T,,M,2C"} << QStringList{};

    // GPGGA gives the altitude field as sent with the metre unit and the used-satellite count as
    // sent.
    QTest::newRow("GPGGA") << Chunks{"$GPGGA,081530.25,3020.1234,N,12030.5678,E,1,08,0.9,56.1,M,37.0,M,,*41"}
                           << QStringList{u8("label_lgps_high=56.1米"), "label_gps_num=08"};
    QTest::newRow("GPGGA empty altitude and count")
        << Chunks{"$GPGGA,,,,,,0,,,,,,,,*66"} << QStringList{u8("label_lgps_high=米")};
    QTest::newRow("GPGGA padded altitude as sent")
        << Chunks{"$GPGGA,000345.03,4808.9993,N,01135.0798,E,1,04,01.4,00459.9,M*"}
        << QStringList{u8("label_lgps_high=00459.9米"), "label_gps_num=04"};
    // GPGSV sets the in-view count; alone, GP's field is shown as sent.
    QTest::newRow("GPGSV") << Chunks{"$GPGSV,3,1,11,12,73,067,33*75"} << QStringList{"label_gps_num_view=11"};
    QTest::newRow("GPGSV empty count") << Chunks{"$GPGSV,3,1,,12*"} << QStringList{};
    QTest::newRow("GPGLL does nothing")
        << Chunks{"$GPGLL,4002.10504,N,07531.20524,W,143300.00,A,A*79"} << QStringList{};

    // Sentence names must match exactly: lowercase, an extra or missing letter, a space after the
    // dollar and unknown talkers or kinds all produce nothing.
    QTest::newRow("lookalikes") << Chunks{"$gpgsa,A,3*\r\n$PQGSA,A,3*\r\n$GPGSAX,A,3*\r\n$GPGS,A,3*\r\n$ "
                                          "GPGSA,A,3*\r\n$GXGSA,A,3*\r\n"
                                          "$GNGNS,A,3*\r\n$PSRF,GSA,3*\r\n$GPZDA,A,3*\r\n$gnRMC,092837.00,A,"
                                          "4804.14430,N,01621.53949,E*"}
                                << QStringList{};
    // Every talker's sentences act as the GPS ones do.
    const QStringList rmcCombined{
        "map fixed_position(16.3589915,48.0690716);", "label_latitude=48.0690716N",
        u8("label_latitude_2==48°04.14430'N"),        "label_longitude=016.3589915E",
        u8("label_longitude_2==016°21.53949'E"),      u8("label_gps_utc_data=2015年06月21日"),
        u8("label_gps_utc_time=09时28分37.000秒"),    u8("label_gps_utc8_data=2015年06月21日"),
        u8("label_gps_utc8_time=17时28分37.000秒")};
    // GNRMC acts as GPRMC, with the same labels and map move.
    QTest::newRow("GNRMC") << Chunks{"$GNRMC,092837.00,A,4804.14430,N,01621.53949,E,0.320,,210615,,,A*65\r\n"}
                           << rmcCombined;
    // For each talker in this list the GSA, GGA and VTG sentences act as the GP ones do, and GLL
    // produces nothing; addRow names each row after its talker.
    for (const char *talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "QZ", "GI"}) {
        const QByteArray t(talker);
        QTest::addRow("%s: GSA, GGA, VTG, GLL", talker)
            << Chunks{"$" + t + "GSA,A,2*\r\n$" + t + "GGA,,,,,,,07,,12.5,M*\r\n$" + t +
                      "VTG,,T,,M,,N,3.6,K*\r\n$" + t + "GLL,4804.14430,N,01621.53949,E*"}
            << QStringList{u8("label_gps_location=2D定位"), u8("label_lgps_high=12.5米"), "label_gps_num=07",
                           "label_gps_seed=1.000m/s", "label_gps_seed_2==3.6km/h"};
    }

    // Zoom 25 is outside the accepted range and is dropped without a line; S selects the hybrid
    // map, and 0,0 keeps the current snapshot size of 320x240.
    QTest::newRow("QRSET keeps zoom above 19, satellite map, JPG, keeps size")
        << Chunks{"$QRSET,25,S,JPG,0,0*", "$QRLOC,3020.1234,N,12030.5678,E*"}
        << QStringList{"my_setMapType(BMAP_HYBRID_MAP);",
                       "snapshot JPG 320x240 fixed_position(120.5094633,30.3353900);"};
    // One chunk carries three sentences; the second QRSET sets zoom 3, the normal map and a
    // 640x480 RGB565 snapshot used by the QRLOC that follows.
    QTest::newRow("QRSET lowest zoom, normal map, RGB565, new size")
        << Chunks{"$QRSET,25,S,JPG,0,0*$QRSET,3,N,RGB565,640,480*$QRLOC,3020.1234,N,12030.5678,E*"}
        << QStringList{"my_setMapType(BMAP_HYBRID_MAP);", "my_setzoom(3);", "my_setMapType(BMAP_NORMAL_MAP);",
                       "snapshot RGB565 640x480 fixed_position(120.5094633,30.3353900);"};
    // Zoom 2 and 20 are ignored while 19 is applied, so the accepted zooms include 3 and 19; X,
    // lowercase n, PNG and lowercase jpg change nothing, and empty size fields keep the default.
    QTest::newRow("QRSET zoom bounds, other map type and format, no size")
        << Chunks{"$QRSET,2,X,PNG,,-5*$QRSET,19,,,,*$QRSET,20,n,jpg,,*$QRLOC,0000.0000,S,00000.0000,W*"}
        << QStringList{"my_setzoom(19);", "snapshot RGB565 320x240 fixed_position(-0.0000000,-0.0000000);"};
    // Past 1024 on either side the whole size is refused; zoom, map type and format still apply.
    QTest::newRow("QRSET largest size")
        << Chunks{"$QRSET,5,N,RGB565,1024,1024*$QRLOC,3020.1234,N,12030.5678,E*"}
        << QStringList{"my_setzoom(5);", "my_setMapType(BMAP_NORMAL_MAP);",
                       "snapshot RGB565 1024x1024 fixed_position(120.5094633,30.3353900);"};
    // Each refused size is reported once with both values, and the snapshot still uses the size in
    // force before it.
    QTest::newRow("QRSET size too large")
        << Chunks{"$QRSET,0,,JPG,65535,65535*$QRSET,,,,1025,100*$QRSET,,,,0,1025*$QRSET,,,,70000,-5*"
                  "$QRLOC,3020.1234,N,12030.5678,E*"}
        << QStringList{"size refused 65535x65535", "size refused 1025x100", "size refused 0x1025",
                       "size refused 70000x-5",
                       "snapshot JPG 320x240 fixed_position(120.5094633,30.3353900);"};
    // A number too large for 32 bits is a size too large, not "no size": half a size would be taken.
    QTest::newRow("QRSET size past 32 bits")
        << Chunks{"$QRSET,,,,99999999999,1*$QRSET,,,,640,+99999999999999999999*$QRSET,,,,4294967616,240*"
                  "$QRLOC,3020.1234,N,12030.5678,E*"}
        << QStringList{"size refused 2147483647x1", "size refused 640x2147483647",
                       "size refused 2147483647x240",
                       "snapshot RGB565 320x240 fixed_position(120.5094633,30.3353900);"};
    // QRSET needs all its fields; one short produces nothing at all.
    QTest::newRow("QRSET too few fields") << Chunks{"$QRSET,5,S,JPG,0*"} << QStringList{};
    // QRPLO is a device request, not a fix, so it gives the repeated map move but no labels.
    QTest::newRow("QRPLO") << Chunks{"$QRPLO,0420.8281,N,11630.0000,E*"}
                           << QStringList{"map x3 fixed_position(116.5000000,4.3471350);"};
    QTest::newRow("QRPLO bad coordinate") << Chunks{"$QRPLO,,N,11630.0000,E*"} << QStringList{};
    // Without any QRSET the snapshot uses the defaults of RGB565 at 320x240.
    QTest::newRow("QRLOC with the defaults")
        << Chunks{"$QRLOC,3020.1234,S,12030.5678,W*"}
        << QStringList{"snapshot RGB565 320x240 fixed_position(-120.5094633,-30.3353900);"};
    QTest::newRow("QRLOC too few fields") << Chunks{"$QRLOC,3020.1234,S,12030.5678*"} << QStringList{};

    // Field text is decoded as GB18030, so a Chinese altitude field reaches the label as Chinese
    // text.
    QTest::newRow("text in GB18030") << Chunks{"$GPGGA,,,,,,,,,\xB8\xDF\xB6\xC8,M*"}
                                     << QStringList{u8("label_lgps_high=高度米")};
    // A non-ASCII byte in the sentence name makes it unknown, so nothing is produced.
    QTest::newRow("name with a GB18030 character") << Chunks{"$GPGSA\xB8\xDF,A,3*"} << QStringList{};

    // Every chunk is parsed, however long it is.
    QByteArray longChunk;
    // Each GPSGV line is 18 bytes, so the loop stops at 57 copies and 1026 bytes, just past 1024.
    while (longChunk.size() < 1025)
        longChunk += "$GPGSV,3,1,11*75\r\n";
    longChunk += "$GPGSA,A,2*";
    QStringList views;
    // One in-view label per GPGSV copy, counted from the chunk itself so the expected list follows
    // any change to the loop.
    for (int i = 0; i < longChunk.count("GPGSV"); ++i)
        views << "label_gps_num_view=11";
    QTest::newRow("chunk over 1024 bytes") << Chunks{longChunk} << (views << u8("label_gps_location=2D定位"));
}

// Each row uses a fresh Pipe, so no state carries between rows.
void TestNmeaParser::sentences()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    Pipe p;
    QCOMPARE(feedAll(p, chunks), expected);
}

// Framing rules: a sentence runs from a dollar to the next star; bytes outside are skipped, and a
// zero byte drops a sentence in progress.
void TestNmeaParser::splitter_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("expected");
    const QString fix1 = u8("label_gps_location=未定位");
    const QString fix2 = u8("label_gps_location=2D定位");
    const QString fix3 = u8("label_gps_location=3D定位");

    // Sentences in one chunk come out in stream order.
    QTest::newRow("two in one chunk, in order")
        << Chunks{"$GPGSA,A,1*\r\n$GPGSA,A,3*\r\n"} << QStringList{fix1, fix3};
    QTest::newRow("checksum and line end skipped")
        << Chunks{"$GPGSA,A,3*3A\r\n$GPGSV,1,1,07*4F\r\n"} << QStringList{fix3, "label_gps_num_view=07"};
    QTest::newRow("split over three chunks") << Chunks{"$GPGS", "A,A,", "3*"} << QStringList{fix3};
    QTest::newRow("split after the dollar") << Chunks{"$", "GPGSA,A,3*"} << QStringList{fix3};
    QTest::newRow("split before the star") << Chunks{"$GPGSA,A,3", "*"} << QStringList{fix3};
    QTest::newRow("nothing until the star") << Chunks{"$GPGSA,A,3"} << QStringList{};
    // The zero drops the unfinished sentence and what follows has no dollar, so nothing at all
    // comes out.
    QTest::newRow("zero drops the unfinished sentence") << Chunks{raw("$GPGSA,A,3\0,A,2*")} << QStringList{};
    QTest::newRow("zero in a chunk of its own") << Chunks{"$GPGSA,A,", raw("\0"), "3*"} << QStringList{};
    QTest::newRow("zero after a finished sentence")
        << Chunks{raw("$GPGSA,A,3*\0$GPGSA,A,2*")} << QStringList{fix3, fix2};
    QTest::newRow("zeros before the dollar") << Chunks{raw("\0\0$GPGSA,A,3*")} << QStringList{fix3};
    // Text before the first dollar, even ending in a star, is skipped.
    QTest::newRow("dollar after a star") << Chunks{"A,2*$GPGSA,A,3*"} << QStringList{fix3};
    QTest::newRow("star alone") << Chunks{"*", "$GPGSA,A,3*"} << QStringList{fix3};
    // "$*" is an empty sentence; the text after it has no dollar of its own and is ignored.
    QTest::newRow("empty body") << Chunks{"$*GPGSA,A,2*"} << QStringList{};
    QTest::newRow("empty body over two chunks") << Chunks{"$", "*GPGSA,A,2*"} << QStringList{};
    // A second dollar inside an open sentence does not restart it; the body "GP$GPGSA,A,3" has an
    // unknown name.
    QTest::newRow("first dollar wins") << Chunks{"$GP$GPGSA,A,3*"} << QStringList{};
    // The dollar and what follows become part of the mode field "3$GPGSV,1,1,07", whose first
    // character still gives 3D.
    QTest::newRow("second dollar inside a field") << Chunks{"$GPGSA,A,3$GPGSV,1,1,07*"} << QStringList{fix3};
    // Lines without a dollar between sentences are skipped, whatever line ends they use.
    QTest::newRow("junk lines between")
        << Chunks{"15: 30 (......)\n$GPGSA,A,2*\n29: 22 (....)\n"} << QStringList{fix2};
    // Whatever follows the star up to the next dollar is skipped, escape bytes included.
    QTest::newRow("escape sequences in the checksum")
        << Chunks{"$GPGSA,A,3*\x1b[H\x1b[J0F\r\n$GPGSA,A,1*"} << QStringList{fix3, fix1};
    QTest::newRow("empty chunks") << Chunks{"", "$GPGSA,A,3", "", "*", ""} << QStringList{fix3};
}

// Every row is run twice, once as given and once a byte per chunk, and both must give the expected
// list.
void TestNmeaParser::splitter()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    Pipe whole;
    QCOMPARE(feedAll(whole, chunks), expected);
    // Byte by byte gives the same.
    const QByteArray all = chunks.join();
    // join() with no separator gives the exact byte stream, so only the cut points differ between
    // the two runs.
    Chunks single;
    for (char c : all)
        single << QByteArray(1, c);
    Pipe bytewise;
    QCOMPARE(feedAll(bytewise, single), expected);
}

// QRFLE,size,name* announces a file, and the next size bytes after the star are taken raw as its
// content, however they look, before sentence parsing resumes.
void TestNmeaParser::deviceFiles_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("expected");
    const QString fix3 = u8("label_gps_location=3D定位");

    // A started file reports its name and size at once, and its content once all bytes have
    // arrived.
    QTest::newRow("plain name") << Chunks{"$QRFLE,5,a.txt*HELLO"}
                                << QStringList{"file start a.txt 5", "file done a.txt HELLO"};
    // Directory parts are dropped so only the last name part is kept, whether the path uses
    // slashes or backslashes.
    QTest::newRow("parent directory dropped")
        << Chunks{"$QRFLE,5,../a.txt*HELLO"} << QStringList{"file start a.txt 5", "file done a.txt HELLO"};
    QTest::newRow("absolute and backslash paths dropped")
        << Chunks{"$QRFLE,2,/etc/x*ab$QRFLE,2,..\\dir\\b.bin*cd"}
        << QStringList{"file start x 2", "file done x ab", "file start b.bin 2", "file done b.bin cd"};
    // The content includes zero bytes, a dollar and a star, none of which end or restart anything
    // until the six bytes are taken.
    QTest::newRow("content is raw, then parsing goes on")
        << Chunks{raw("$QRFLE,6,c*\0$x*\0y$GPGSA,A,3*")}
        << QStringList{"file start c 6", "file done c \\x00$x*\\x00y", fix3};
    // Content split over chunks, an empty chunk among them, is put together before the file is
    // reported done.
    QTest::newRow("content over several chunks")
        << Chunks{"$QRFLE,5,a.txt*HE", "L", "", "LO$GPG", "SA,A,3*"}
        << QStringList{"file start a.txt 5", "file done a.txt HELLO", fix3};
    QTest::newRow("content directly after the star in the next chunk")
        << Chunks{"$QRFLE,3,z*", "xyz"} << QStringList{"file start z 3", "file done z xyz"};
    // A size of zero completes the file at once with empty content.
    QTest::newRow("empty file") << Chunks{"$QRFLE,0,e.txt*$GPGSA,A,3*"}
                                << QStringList{"file start e.txt 0", "file done e.txt ", fix3};
    // A size that is not a number or is negative counts as zero.
    QTest::newRow("size not a number")
        << Chunks{"$QRFLE,x,e.txt*"} << QStringList{"file start e.txt 0", "file done e.txt "};
    QTest::newRow("negative size") << Chunks{"$QRFLE,-3,e.txt*"}
                                   << QStringList{"file start e.txt 0", "file done e.txt "};
    // A refused name still has its announced bytes swallowed, so "abc" is not parsed; the report
    // shows the name as sent.
    QTest::newRow("empty name refused, bytes swallowed")
        << Chunks{"$QRFLE,3,*abc$GPGSA,A,3*"} << QStringList{"file refused  3", fix3};
    QTest::newRow("dot refused") << Chunks{"$QRFLE,3,.*abc"} << QStringList{"file refused . 3"};
    // Names starting with a dot are refused, checked on the name as sent; the refused report keeps
    // the path.
    QTest::newRow("hidden names refused")
        << Chunks{"$QRFLE,3,.bashrc*abc$QRFLE,1,../.profile*x$GPGSA,A,3*"}
        << QStringList{"file refused .bashrc 3", "file refused ../.profile 1", fix3};
    // The swallowed bytes of a refused file may span chunks; the GPGSA after them is parsed
    // normally.
    QTest::newRow("dot dot refused") << Chunks{"$QRFLE,3,..*a", "bc$GPGSA,A,3*"}
                                     << QStringList{"file refused .. 3", fix3};
    QTest::newRow("directory only refused")
        << Chunks{"$QRFLE,3,dir/*abc"} << QStringList{"file refused dir/ 3"};
    // A backslash path whose last part is ".." is refused just as a slash path would be.
    QTest::newRow("parent through backslash refused")
        << Chunks{"$QRFLE,3,a\\..*abc"} << QStringList{"file refused a\\.. 3"};
    QTest::newRow("GB18030 name") << Chunks{"$QRFLE,1,\xB5\xD8\xCD\xBC.txt*!"}
                                  << QStringList{u8("file start 地图.txt 1"), u8("file done 地图.txt !")};
    // Without both size and name fields the sentence is ignored and its following bytes are parsed
    // as ordinary input.
    QTest::newRow("too few fields") << Chunks{"$QRFLE,5*HELLO"} << QStringList{};

    // Names that would break a listing's line or read as another name are refused whole, with the
    // name as sent; the characters just past those ranges are ordinary.
    const struct
    {
        const char *row;
        QString name;
        bool refused;
    } names[] = {
        {"line break", QStringLiteral("a\nb.txt"), true},
        {"escape sequence", QStringLiteral("\x1b[2Jx.txt"), true},
        {"tab", QStringLiteral("a\tb"), true},
        {"unit separator", QStringLiteral("a\x1f"), true},
        {"delete", QStringLiteral("x\x7f"), true},
        {"C1 next line", QStringLiteral("x") + QChar(0x85), true},
        {"C1 control sequence", QChar(0x9b) + QStringLiteral("2J"), true},
        {"right-to-left override", QStringLiteral("evil") + QChar(0x202e) + QStringLiteral("txt.exe"), true},
        {"left-to-right embedding", QChar(0x202a) + QStringLiteral("x"), true},
        {"first strong isolate", QStringLiteral("x") + QChar(0x2068), true},
        {"pop directional isolate", QStringLiteral("x") + QChar(0x2069), true},
        {"left-to-right mark", QStringLiteral("x") + QChar(0x200e), true},
        {"right-to-left mark", QChar(0x200f) + QStringLiteral("x"), true},
        {"Arabic letter mark", QStringLiteral("x") + QChar(0x061c), true},
        {"no-break space", QStringLiteral("a") + QChar(0xa0) + QStringLiteral("b"), false},
        {"zero width joiner", QStringLiteral("a") + QChar(0x200d) + QStringLiteral("b"), false},
        {"narrow no-break space", QStringLiteral("a") + QChar(0x202f) + QStringLiteral("b"), false},
        {"superscript zero", QStringLiteral("a") + QChar(0x2070), false},
    };
    // Each name is sent as GB18030 bytes, the encoding the reader decodes names with, so the
    // reported name matches the QString in the table.
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    for (const auto &n : names) {
        // The three bytes after the star are the file content for started names and the swallowed
        // bytes for refused ones; either way the GPGSA after them must be parsed.
        const QByteArray sentence = "$QRFLE,3," + gb18030->fromUnicode(n.name) + "*abc$GPGSA,A,3*";
        QTest::newRow(n.row) << Chunks{sentence}
                             << (n.refused ? QStringList{"file refused " + n.name + " 3", fix3}
                                           : QStringList{"file start " + n.name + " 3",
                                                         "file done " + n.name + " abc", fix3});
    }
}

// Every row ends with its files complete, refused and swallowed, or never started, so no transfer
// may remain open.
void TestNmeaParser::deviceFiles()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    Pipe p;
    QCOMPARE(feedAll(p, chunks), expected);
    QVERIFY(!p.reader.collectingFile());
}

// Covers the two ways a transfer ends early, abortFile() for a stall and clear() for a source that
// stops, and files that are refused.
void TestNmeaParser::fileStallAndClear()
{
    Pipe p;
    // With no file open an abort reports nothing.
    QCOMPARE(describe(p.abortFile()), QStringList{});
    QCOMPARE(describe(p.feed("$QRFLE,5,a.txt*HE")), QStringList{"file start a.txt 5"});
    QVERIFY(p.reader.collectingFile());
    // Two of the five content bytes, "HE", have arrived.
    QCOMPARE(p.reader.fileReceived(), qint64(2));
    // The abort reports the bytes received against the announced size and closes the file.
    QCOMPARE(describe(p.abortFile()), QStringList{"file aborted a.txt 2/5"});
    QVERIFY(!p.reader.collectingFile());
    // What comes after the stall is read as sentences again.
    QCOMPARE(describe(p.feed("LLO$GPGSA,A,2*")), QStringList{u8("label_gps_location=2D定位")});

    // The source stops: the file in progress is given up, and so is an unfinished sentence.
    QCOMPARE(describe(p.feed("$QRFLE,4,b*x")), QStringList{"file start b 4"});
    // clear() ends the transfer with the same aborted report, here one byte of four.
    QCOMPARE(describe(p.clear()), QStringList{"file aborted b 1/4"});
    QVERIFY(!p.reader.collectingFile());
    p.feed("$GPGSA,A,");
    // "$GPGSA,A," is nine bytes held while the sentence is unfinished.
    QCOMPARE(p.reader.buffered(), qsizetype(9));
    QCOMPARE(describe(p.clear()), QStringList{});
    QCOMPARE(p.reader.buffered(), qsizetype(0));
    // After clear() the held start is gone, so the tail "3*" completes nothing.
    QCOMPARE(describe(p.feed("3*")), QStringList{});

    // A refused file is swallowed silently, and a stall ends it without a report.
    QCOMPARE(describe(p.feed("$QRFLE,4,..*x")), QStringList{"file refused .. 4"});
    // A refused file still collects, and swallows, its announced bytes.
    QVERIFY(p.reader.collectingFile());
    // Ending a refused file produces no report, as its refusal was already reported.
    QCOMPARE(describe(p.abortFile()), QStringList{});
    QVERIFY(!p.reader.collectingFile());

    // Too big to take: refused, and its bytes are counted, not kept.
    const QByteArray big = "$QRFLE," + QByteArray::number(DeviceProtocol::kMaxFileBytes + 1) + ",big.bin*";
    // One byte over kMaxFileBytes is refused with the size as announced.
    QCOMPARE(describe(p.feed(big)),
             QStringList{QStringLiteral("file refused big.bin %1").arg(DeviceProtocol::kMaxFileBytes + 1)});
    // The thousand dollars are counted as swallowed file bytes rather than parsed or buffered.
    QCOMPARE(describe(p.feed(QByteArray(1000, '$'))), QStringList{});
    QCOMPARE(p.reader.fileReceived(), qint64(1000));
    QCOMPARE(p.reader.buffered(), qsizetype(0));
}

// Checks what the decoder and device state hold before and after sentences, which the tab reads
// outside the event stream.
void TestNmeaParser::stateAfterSentences()
{
    Pipe p;
    QVERIFY(!p.decoder().hasPosition());
    // Before any fix the coordinate texts are "0", while hasPosition() stays false.
    QCOMPARE(p.decoder().latitudeText(), QStringLiteral("0"));
    QCOMPARE(p.decoder().longitudeText(), QStringLiteral("0"));
    QCOMPARE(moveToPosition(p.decoder()), QStringList{});
    // Defaults: RGB565 at 320x240, and no UTC time.
    QCOMPARE(p.device().imageFormat(), GpsImageFormat::Rgb565);
    QCOMPARE(p.device().snapWidth(), quint16(320));
    QCOMPARE(p.device().snapHeight(), quint16(240));
    QVERIFY(!p.decoder().utc().isValid());

    // The device's own moves neither store a position nor touch a label.
    p.feed("$QRPLO,3020.1234,N,12030.5678,E*$QRLOC,3020.1234,N,12030.5678,E*");
    // QRPLO and QRLOC only ask for map actions; they neither store a position nor set labels.
    QVERIFY(!p.decoder().hasPosition());
    QVERIFY(p.labels().isEmpty());

    // A void fix stores nothing either.
    p.feed("$GPRMC,081530.25,V,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*");
    QVERIFY(!p.decoder().hasPosition());
    QVERIFY(!p.labels()[GpsLabel::Latitude]);
    // A void fix still records the UTC time, including milliseconds.
    QCOMPARE(p.decoder().utc(), QDateTime(QDate(2013, 5, 1), QTime(8, 15, 30, 250), Qt::UTC));

    p.feed("$GPRMC,081531.00,A,0020.1234,N,00030.5678,E,0.5,54.7,010513,,,A*");
    QVERIFY(p.decoder().hasPosition());
    // The stored texts keep their padded degree digits; only the map number drops the zeros.
    QCOMPARE(p.decoder().latitudeText(), QStringLiteral("00.3353900"));
    QCOMPARE(p.decoder().longitudeText(), QStringLiteral("000.5094633"));
    QCOMPARE(moveToPosition(p.decoder()), QStringList{"map fixed_position(0.5094633,0.3353900);"});

    // A later valid fix with a broken coordinate keeps the stored one.
    p.feed("$GPRMC,081532.00,A,0020.1234,N,,E,0.5,54.7,010513,,,A*");
    // The fix is valid but its longitude is empty, so the earlier position stays while the time
    // label still updates.
    QCOMPARE(p.decoder().longitudeText(), QStringLiteral("000.5094633"));
    QCOMPARE(*p.labels()[GpsLabel::UtcTime], u8("08时15分32.000秒"));

    // A full QRSET with a size changes the format and the size the device state reports.
    p.feed("$QRSET,25,S,JPG,800,600*");
    QCOMPARE(p.device().imageFormat(), GpsImageFormat::Jpg);
    QCOMPARE(p.device().snapWidth(), quint16(800));
    QCOMPARE(p.device().snapHeight(), quint16(600));

    const QList<QByteArray> names = GpsReader::sentenceNames();
    // The names the reader handles, in the order sentenceNames() returns them.
    QCOMPARE(names, (QList<QByteArray>{"QRLOC", "QRPLO", "QRSET", "QRFLE", "GPRMC", "GPVTG", "GPGGA", "GPGSA",
                                       "GPGSV", "GPGLL"}));
}

// Checks the sentence size limit kMaxSentenceBytes: a body up to it is parsed, one over is
// dropped, and a dollar seen past it starts a fresh sentence.
void TestNmeaParser::longSentences_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("expected");
    // The rows are built around the limit from the same head so only the body length differs.
    const int cap = NmeaFramer::kMaxSentenceBytes;
    const QString fix2 = u8("label_gps_location=2D定位");

    // 30719 characters between "$" and "*".
    const QByteArray head = "GPGSV,1,1,07,";
    // 30719 counts the characters between the dollar and the star; the filler makes the body
    // exactly that long.
    QTest::newRow("30719 ASCII characters")
        << "$" + head + QByteArray(30719 - head.size(), 'x') + "*" << QStringList{"label_gps_num_view=07"};
    // 30719 characters of four GB18030 bytes each after the fields (U+3400).
    const QByteArray gga = "GPGGA,,,,,,,,,";
    QByteArray wide;
    QString wideText;
    // Each U+3400 is four GB18030 bytes, so this body is close to four times as many bytes as
    // characters.
    for (int i = gga.size(); i < 30719; ++i) {
        wide += "\x81\x39\xEE\x39";
        wideText += QChar(0x3400);
    }
    QTest::newRow("30719 four-byte characters")
        << "$" + gga + wide + "*" << QStringList{"label_lgps_high=" + wideText + u8("米")};
    QTest::newRow("body at the limit") << "$" + head + QByteArray(cap - head.size(), 'x') + "*$GPGSA,A,2*"
                                       << QStringList{"label_gps_num_view=07", fix2};
    // Only the oversized sentence is lost; the GPGSA after it still comes through.
    QTest::newRow("body one over the limit is dropped")
        << "$" + head + QByteArray(cap - head.size() + 1, 'x') + "*$GPGSA,A,2*" << QStringList{fix2};
    // The oversized sentence has no star; the dollar that follows still starts a sentence that is
    // parsed.
    QTest::newRow("a dollar past the limit starts the next sentence")
        << "$" + head + QByteArray(cap - head.size(), 'x') + "$GPGSA,A,2*" << QStringList{fix2};
}

// Each stream is fed whole and in pieces of 4096, 1000 and 7 bytes, and each way must give the
// same events.
void TestNmeaParser::longSentences()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, expected);
    // The largest amount held between feeds is tracked to show buffering stays within the limit
    // plus one byte.
    for (int piece : {int(stream.size()), 4096, 1000, 7}) {
        Pipe p;
        Items events;
        qsizetype most = 0;
        for (int at = 0; at < stream.size(); at += piece) {
            events << p.feed(stream.mid(at, piece));
            most = qMax(most, p.reader.buffered());
        }
        QCOMPARE(describe(events), expected);
        // The limit plus one allows for the single byte that shows a body has gone over.
        QVERIFY2(most <= NmeaFramer::kMaxSentenceBytes + 1, qPrintable(QString::number(most)));
    }
}

// The same bytes cut in many ways give the same events.
void TestNmeaParser::cutAnywhere()
{
    // A stream with most edge cases: valid sentences, junk, zeros, device settings, a file with
    // zeros and dollars in its content, a refused file, and an unfinished tail.
    QByteArray stream;
    stream += kRmc;
    stream += "junk*$GPVTG,54.7,T,,M,0.5,N,36.0,K*48\r\n$GPGGA,,,,,,1,08,0.9,56.1,M*";
    stream += raw("$GPGSA,A,3,\0$GPGSA,A,2*\0\0");
    stream += "$QRSET,7,N,JPG,100,50*$QRLOC,0420.8281,N,00030.0000,W*";
    stream += raw("$QRFLE,9,f.bin*\0$*\r\n\0$GP$GPGSV,1,1,09*");
    stream += "$QRFLE,2,..*ab$QRPLO,3020.1234,S,12030.5678,W*$GPGS";
    Pipe whole;
    // The whole stream in one feed sets the reference events, labels and buffered count.
    const QStringList expected = describe(whole.feed(stream));
    // A guard that the stream still exercises many events, so the comparisons below cannot pass on
    // an empty list.
    QVERIFY(expected.size() > 20);
    // Fifty seeds, with the largest piece 1 + seed % 17, so pieces range from 1 to 17 bytes.
    for (quint32 seed = 1; seed <= 50; ++seed) {
        Pipe p;
        QCOMPARE(feedAll(p, irregularChunks(stream, seed, 1 + int(seed % 17))), expected);
        QCOMPARE(p.labels(), whole.labels());
        // The unfinished "$GPGS" tail must be held the same way however the stream was cut.
        QCOMPARE(p.reader.buffered(), whole.reader.buffered());
    }
}

// Each real receiver log's final label texts are compared, with gpsd's position for the same cycle
// as an independent check of the last map move.
void TestNmeaParser::receiverLogs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Labels>("expected");
    // gpsd's latitude and longitude of the same cycle, from the README; NaN where the last valid
    // GPRMC is not the cycle gpsd reports last.
    QTest::addColumn<double>("gpsdLat");
    QTest::addColumn<double>("gpsdLon");
    // NaN marks rows where the last move is not compared with gpsd.
    const double none = std::nan("");

    // Each expectation is the last sentence of its kind that the README names or that the log
    // ends with; speeds are km/h x 1000 / 3600.
    QTest::newRow("bn-9015") << "bn-9015.log"
                             << Labels{{"label_latitude", "52.0141900N"},
                                       {"label_latitude_2", u8("=52°00.8514'N")},
                                       {"label_longitude", "004.3630850E"},
                                       {"label_longitude_2", u8("=004°21.7851'E")},
                                       {"label_gps_utc_data", u8("2010年06月12日")},
                                       {"label_gps_utc_time", u8("17时10分07.970秒")},
                                       {"label_gps_utc8_data", u8("2010年06月13日")},
                                       {"label_gps_utc8_time", u8("01时10分07.970秒")},
                                       {"label_gps_seed", "0.000m/s"},
                                       {"label_gps_seed_2", "=000.0km/h"},
                                       {"label_lgps_high", u8("7.7米")},
                                       {"label_gps_num", "09"},
                                       {"label_gps_num_view", "11"},
                                       {"label_gps_location", u8("3D定位")}}
                             << 52.014190000 << 4.363085000;
    // Ends half a second after gpsd's last report: the last GPRMC is 143308.50.
    QTest::newRow("bt451") << "bt451.log"
                           << Labels{{"label_latitude", "55.7802721N"},
                                     {"label_latitude_2", u8("=55°46.81633'N")},
                                     {"label_longitude", "023.5783465E"},
                                     {"label_longitude_2", u8("=023°34.70079'E")},
                                     {"label_gps_utc_data", u8("2009年12月09日")},
                                     {"label_gps_utc_time", u8("14时33分08.500秒")},
                                     {"label_gps_utc8_data", u8("2009年12月09日")},
                                     {"label_gps_utc8_time", u8("22时33分08.500秒")},
                                     {"label_gps_seed", "16.612m/s"},
                                     {"label_gps_seed_2", "=59.802km/h"},
                                     {"label_lgps_high", u8("127.1米")},
                                     {"label_gps_num", "09"},
                                     {"label_gps_num_view", "10"},
                                     {"label_gps_location", u8("3D定位")}}
                           << none << none;
    QTest::newRow("et-332") << "et-332.log"
                            << Labels{{"label_latitude", "39.6783083N"},
                                      {"label_latitude_2", u8("=39°40.6985'N")},
                                      {"label_longitude", "-075.7489333W"},
                                      {"label_longitude_2", u8("=075°44.9360'W")},
                                      {"label_gps_utc_data", u8("2010年04月23日")},
                                      {"label_gps_utc_time", u8("15时34分05.000秒")},
                                      {"label_gps_utc8_data", u8("2010年04月23日")},
                                      {"label_gps_utc8_time", u8("23时34分05.000秒")},
                                      {"label_gps_seed", "0.111m/s"},
                                      {"label_gps_seed_2", "=0.4km/h"},
                                      {"label_lgps_high", u8("72.4米")},
                                      {"label_gps_num", "09"},
                                      {"label_gps_num_view", "12"},
                                      {"label_gps_location", u8("3D定位")}}
                            << 39.678308333 << -75.748933333;
    QTest::newRow("gr601-w") << "gr601-w.log"
                             << Labels{{"label_latitude", "40.0350840N"},
                                       {"label_latitude_2", u8("=40°02.10504'N")},
                                       {"label_longitude", "-075.5200873W"},
                                       {"label_longitude_2", u8("=075°31.20524'W")},
                                       {"label_gps_utc_data", u8("2013年10月24日")},
                                       {"label_gps_utc_time", u8("14时33分00.000秒")},
                                       {"label_gps_utc8_data", u8("2013年10月24日")},
                                       {"label_gps_utc8_time", u8("22时33分00.000秒")},
                                       {"label_gps_seed", "0.097m/s"},
                                       {"label_gps_seed_2", "=0.348km/h"},
                                       {"label_lgps_high", u8("183.3米")},
                                       {"label_gps_num", "07"},
                                       {"label_gps_num_view", "11"},
                                       {"label_gps_location", u8("3D定位")}}
                             << 40.035084000 << -75.520087333;
    // No GPVTG at all.
    QTest::newRow("mt3339") << "mt3339.log"
                            << Labels{{"label_latitude", "44.0688283N"},
                                      {"label_latitude_2", u8("=44°04.1297'N")},
                                      {"label_longitude", "-121.3141883W"},
                                      {"label_longitude_2", u8("=121°18.8513'W")},
                                      {"label_gps_utc_data", u8("2015年04月13日")},
                                      {"label_gps_utc_time", u8("20时27分09.000秒")},
                                      {"label_gps_utc8_data", u8("2015年04月14日")},
                                      {"label_gps_utc8_time", u8("04时27分09.000秒")},
                                      {"label_lgps_high", u8("1127.4米")},
                                      {"label_gps_num", "10"},
                                      {"label_gps_num_view", "12"},
                                      {"label_gps_location", u8("3D定位")}}
                            << 44.068828333 << -121.314188333;
    // Six decimals of minutes: the sixth is dropped, so the text is a tenth of a micro-degree
    // short of gpsd's. GPGSA says 2D where gpsd says 3.
    QTest::newRow("quectel") << "quectel.log"
                             << Labels{{"label_latitude", "-36.7459913S"},
                                       {"label_latitude_2", u8("=36°44.759484'S")},
                                       {"label_longitude", "174.7345483E"},
                                       {"label_longitude_2", u8("=174°44.072904'E")},
                                       {"label_gps_utc_data", u8("2020年10月07日")},
                                       {"label_gps_utc_time", u8("02时21分02.000秒")},
                                       {"label_gps_utc8_data", u8("2020年10月07日")},
                                       {"label_gps_utc8_time", u8("10时21分02.000秒")},
                                       {"label_gps_seed", "0.000m/s"},
                                       {"label_gps_seed_2", "=0.0km/h"},
                                       {"label_lgps_high", u8("56.1米")},
                                       {"label_gps_num", "08"},
                                       {"label_gps_num_view", "16"},
                                       {"label_gps_location", u8("2D定位")}}
                             << -36.745991400 << 174.734548400;
    // Never a fix: no position, but the date and time of the void GPRMC; the last GPGGA is cut off.
    QTest::newRow("holux-gm-210") << "holux-gm-210.log"
                                  << Labels{{"label_gps_utc_data", u8("2005年04月05日")},
                                            {"label_gps_utc_time", u8("01时25分29.560秒")},
                                            {"label_gps_utc8_data", u8("2005年04月05日")},
                                            {"label_gps_utc8_time", u8("09时25分29.560秒")},
                                            {"label_lgps_high", u8("280.2米")},
                                            {"label_gps_num", "00"},
                                            {"label_gps_num_view", "09"},
                                            {"label_gps_location", u8("未定位")}}
                                  << none << none;
    // The position of the fix before the reboot; date, time and the rest from the no-fix cycles at
    // the end, with the year 2000 + 99.
    QTest::newRow("gp-320fw coldboot") << "gp-320fw-2019-04-07-coldboot.log"
                                       << Labels{{"label_latitude", "48.1499883N"},
                                                 {"label_latitude_2", u8("=48°08.9993'N")},
                                                 {"label_longitude", "011.5846633E"},
                                                 {"label_longitude_2", u8("=011°35.0798'E")},
                                                 {"label_gps_utc_data", u8("2099年08月22日")},
                                                 {"label_gps_utc_time", u8("00时04分35.000秒")},
                                                 {"label_gps_utc8_data", u8("2099年08月22日")},
                                                 {"label_gps_utc8_time", u8("08时04分35.000秒")},
                                                 {"label_gps_seed", "0.000m/s"},
                                                 {"label_gps_seed_2", "=km/h"},
                                                 {"label_lgps_high", u8("米")},
                                                 {"label_gps_num", "00"},
                                                 {"label_gps_num_view", "12"},
                                                 {"label_gps_location", u8("未定位")}}
                                       << 48.149988333 << 11.584663333;
    // GN talkers only: nothing but the one GP sentence, GPGSV.
    // A combined receiver: GN for the fix, GP and GL satellites in view (14 + 9).
    QTest::newRow("hab-gpspi") << "hab-gpspi.log"
                               << Labels{{"label_latitude", "48.0690716N"},
                                         {"label_latitude_2", u8("=48°04.14430'N")},
                                         {"label_longitude", "016.3589915E"},
                                         {"label_longitude_2", u8("=016°21.53949'E")},
                                         {"label_gps_utc_data", u8("2015年06月21日")},
                                         {"label_gps_utc_time", u8("09时28分37.000秒")},
                                         {"label_gps_utc8_data", u8("2015年06月21日")},
                                         {"label_gps_utc8_time", u8("17时28分37.000秒")},
                                         {"label_gps_seed", "0.164m/s"},
                                         {"label_gps_seed_2", "=0.592km/h"},
                                         {"label_lgps_high", u8("204.8米")},
                                         {"label_gps_num", "10"},
                                         {"label_gps_num_view", "23"},
                                         {"label_gps_location", u8("3D定位")}}
                               << 48.069071667 << 16.358991500;
    // GP fixes among other talkers and PQ lookalikes; in view GL 8 + GA 3 + GP 12.
    QTest::newRow("quectel-eg25-g-2") << "quectel-eg25-g-2.log"
                                      << Labels{{"label_latitude", "60.0222725N"},
                                                {"label_latitude_2", u8("=60°01.336351'N")},
                                                {"label_longitude", "030.2361500E"},
                                                {"label_longitude_2", u8("=030°14.169007'E")},
                                                {"label_gps_utc_data", u8("2022年09月20日")},
                                                {"label_gps_utc_time", u8("05时13分49.000秒")},
                                                {"label_gps_utc8_data", u8("2022年09月20日")},
                                                {"label_gps_utc8_time", u8("13时13分49.000秒")},
                                                {"label_gps_seed", "0.000m/s"},
                                                {"label_gps_seed_2", "=0.0km/h"},
                                                {"label_lgps_high", u8("13.9米")},
                                                {"label_gps_num", "05"},
                                                {"label_gps_num_view", "23"},
                                                {"label_gps_location", u8("3D定位")}}
                                      << 60.022272517 << 30.236150117;
}

// Skipped when the log folder is missing; otherwise each log is fed in irregular pieces with two
// seeds.
void TestNmeaParser::receiverLogs()
{
    QFETCH(QString, file);
    QFETCH(Labels, expected);
    QFETCH(double, gpsdLat);
    QFETCH(double, gpsdLon);
    // PELMORA_SHARED_DATA_DIR comes from the build; the logs are read from its nmea subfolder.
    const QString dir = QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea");
    if (!QDir(dir).exists())
        QSKIP(qPrintable(QStringLiteral("the receiver logs are not here: %1 is missing").arg(dir)));
    QFile f(dir + QLatin1Char('/') + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray log = f.readAll();

    for (quint32 seed : {7u, 1234u}) {
        Pipe p;
        Items events;
        // Adding the log size to the seed gives each log its own cuts, with pieces up to 200
        // bytes.
        for (const QByteArray &c : irregularChunks(log, seed + quint32(log.size()), 200))
            events << p.feed(c);
        QCOMPARE(labelMap(p.labels()), expected);

        // The labels the events set, applied in order, end the same.
        GpsLabelTexts shown;
        QString lastMove;
        for (const Item &e : events) {
            // update() applies only the texts each event set, so replaying the events must end at
            // the presenter's accumulated labels.
            shown.update(e.labels);
            if (e.fact() && e.fact()->kind == GpsFact::Position)
                lastMove = MapScript::moveTo(e.fact()->lonText, e.fact()->latText);
        }
        QCOMPARE(labelMap(shown), expected);
        QCOMPARE(p.decoder().hasPosition(), expected.contains("label_latitude"));
        // A map move must have happened exactly when the decoder holds a position.
        QCOMPARE(lastMove.isEmpty(), !p.decoder().hasPosition());
        if (!std::isnan(gpsdLat)) {
            // fixed_position(lon,lat);
            const QStringList numbers = lastMove.mid(15, lastMove.size() - 17).split(QLatin1Char(','));
            // "fixed_position(" is 15 characters and ");" is two, so mid(15, size - 17) keeps just
            // "lon,lat".
            QCOMPARE(numbers.size(), 2);
            // The map numbers must have had their leading degree zeros dropped.
            QVERIFY2(!numbers[0].startsWith(QLatin1Char('0')) && !numbers[1].startsWith(QLatin1Char('0')),
                     qPrintable(lastMove));
            // 2e-7 degrees allows for the truncated seventh decimal against gpsd's full value.
            QVERIFY2(std::fabs(numbers[0].toDouble() - gpsdLon) < 2e-7, qPrintable(lastMove));
            QVERIFY2(std::fabs(numbers[1].toDouble() - gpsdLat) < 2e-7, qPrintable(lastMove));
        }
    }
}

using TalkerCounts = QMap<QString, int>;

// Logs from multi-constellation receivers, each with its expected in-view sum and each talker's
// satellite count in its last GSV cycle.
void TestNmeaParser::gnssLogs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("inView");
    // Satellites of each talker's last GSV cycle (the last "in view" field of its GSV).
    QTest::addColumn<TalkerCounts>("cycles");
    QTest::newRow("u-blox ZED-F9P") << "ublox-zed-f9p-nmea.log"
                                    << "41" << TalkerCounts{{"GP", 12}, {"GL", 10}, {"GA", 9}, {"GB", 10}};
    QTest::newRow("SiRFstarV") << "sirfstarv-nmea.log"
                               << "22" << TalkerCounts{{"GP", 11}, {"GL", 11}};
    QTest::newRow("u-blox 8") << "rx210.log"
                              << "17" << TalkerCounts{{"GP", 8}, {"GL", 9}};
    QTest::newRow("Telit SL869") << "sl869.log"
                                 << "19" << TalkerCounts{{"GP", 10}, {"GL", 8}, {"QZ", 1}};
}

// Multi-constellation receivers: the fixes land where gpsd puts them, at full precision, and
// the satellites in view are the sum over the talkers.
void TestNmeaParser::gnssLogs()
{
    QFETCH(QString, file);
    QFETCH(QString, inView);
    QFETCH(TalkerCounts, cycles);
    const QString dir = QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea-gnss");
    // The .chk file beside each log holds gpsd's JSON reports, one per line.
    QFile log(dir + QLatin1Char('/') + file), chk(log.fileName() + QStringLiteral(".chk"));
    if (!log.exists())
        QSKIP("the multi-constellation logs are not here");
    QVERIFY(log.open(QIODevice::ReadOnly) && chk.open(QIODevice::ReadOnly));
    // By time of day: gpsd moves one receiver's dates across a week rollover.
    QMap<QTime, QPair<double, double>> gpsd;
    // Only TPV reports with a latitude are kept, keyed by time of day; lines that do not parse
    // give an empty object and are skipped.
    for (const QByteArray &line : chk.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("class") == "TPV" && o.contains("lat"))
            gpsd.insert(QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs).time(),
                        {o.value("lat").toDouble(), o.value("lon").toDouble()});
    }
    QVERIFY(!gpsd.isEmpty());

    Pipe p;
    Items events;
    for (const QByteArray &c : irregularChunks(log.readAll(), 99, 300))
        events << p.feed(c);
    // Only fixes whose time gpsd also reported are compared, at 1e-9 degrees, against the fix's
    // double values rather than the truncated texts.
    int fixes = 0, matched = 0;
    TalkerCounts lastCycle;
    for (const Item &item : events) {
        if (!item.fact())
            continue;
        const GpsFact &e = *item.fact();
        if (e.kind == GpsFact::Satellites)
            lastCycle[e.talker] = e.satellites.size();
        if (e.kind != GpsFact::Position)
            continue;
        ++fixes;
        QVERIFY(e.fix.utc.isValid());
        if (!gpsd.contains(e.fix.utc.time()))
            continue;
        ++matched;
        const auto at = gpsd.value(e.fix.utc.time());
        QVERIFY2(std::fabs(e.fix.latitude - at.first) < 1e-9 && std::fabs(e.fix.longitude - at.second) < 1e-9,
                 qPrintable(e.fix.utc.toString(Qt::ISODate)));
    }
    QVERIFY(fixes >= 8);
    // More than half of the fixes must have a gpsd report at the same time.
    QVERIFY2(matched * 2 > fixes, qPrintable(QStringLiteral("%1 of %2").arg(matched).arg(fixes)));
    QCOMPARE(lastCycle, cycles);
    QCOMPARE(*p.labels()[GpsLabel::SatellitesInView], inView);
    QVERIFY(p.labels()[GpsLabel::Latitude] && p.labels()[GpsLabel::Altitude] &&
            p.labels()[GpsLabel::FixMode]);
}

// The in-view label sums the latest count of each talker heard within the last ten seconds; GP
// alone is shown as sent.
void TestNmeaParser::satellitesInViewSum_data()
{
    // Each step: the clock in ms, then a GSV talker and its "in view" field.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("GPS alone shows its field as sent")
        << QStringList{"0 GP 07", "500 GP 08"} << QStringList{"07", "08"};
    // 7; 7 + 5 = 12; + 3 = 15; GP becomes 9, so 9 + 5 + 3 = 17; BD adds 2, giving 19.
    QTest::newRow("sum over talkers, latest of each")
        << QStringList{"0 GP 07", "10 GL 05", "20 GA 03", "1000 GP 09", "1010 BD 02"}
        << QStringList{"07", "12", "15", "17", "19"};
    // At 9999 GL's count from 10 ms is still in, 8 + 5 = 13; at 10010 it is 10000 ms old and
    // dropped, leaving 6, and at 20010 GP from 10010 drops the same way, leaving 4.
    QTest::newRow("silent for 10 s drops out")
        << QStringList{"0 GP 07", "10 GL 05", "9999 GP 08", "10010 GP 06", "20010 GL 04"}
        << QStringList{"07", "12", "13", "06", "04"};
    // An empty in-view field sets no label.
    QTest::newRow("empty field changes nothing") << QStringList{"0 GP 07", "10 GL "} << QStringList{"07"};
}

void TestNmeaParser::satellitesInViewSum()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    Pipe p;
    qint64 now = 0;
    // The clock reads now by reference, so each step sets the time the decoder sees for the next
    // sentence.
    p.reader.decoder().setClock([&now] { return now; });
    QStringList got;
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        now = parts[0].toLongLong();
        // Each step is one GSV sentence of the given talker with the in-view field in the fourth
        // place; only events that set labels are recorded.
        for (const Item &e : p.feed("$" + parts[1].toLatin1() + "GSV,3,1," + parts[2].toLatin1() + "*"))
            if (!e.labels.isEmpty())
                got << *e.labels[GpsLabel::SatellitesInView];
    }
    QCOMPARE(got, shown);
}

// A Satellites fact comes only when a GSV cycle of one talker and signal is complete, listing its
// satellites in order.
void TestNmeaParser::satelliteCycles_data()
{
    QTest::addColumn<QByteArray>("sentences");
    // "talker/signal: prn elevation azimuth snr, ..." per finished cycle, -1 for an empty field.
    QTest::addColumn<QStringList>("cycles");
    // Two messages of a five-satellite cycle; empty SNR reads as -1, and the second message holds
    // one satellite, its empty groups skipped.
    QTest::newRow("two messages, empty SNR and a short last one")
        << QByteArray("$GPGSV,2,1,05,02,86,086,,04,40,133,38,05,20,023,39,09,36,327,*7F\r\n"
                      "$GPGSV,2,2,05,10,31,083,38,,,,,,,,,,,,*74\r\n")
        << QStringList{"GP/: 2 86 86 -1, 4 40 133 38, 5 20 23 39, 9 36 327 -1, 10 31 83 38"};
    // A trailing signal ID gives a separate cycle per signal, so GP signal 1 and GP signal 6 are
    // reported apart.
    QTest::newRow("NMEA 4.10 signal IDs keep their own cycles")
        << QByteArray("$GPGSV,1,1,01,05,06,110,19,1*60\r\n$GLGSV,1,1,01,65,53,144,,3*7A\r\n"
                      "$GPGSV,1,1,01,05,06,110,,6*63\r\n")
        << QStringList{"GP/1: 5 6 110 19", "GL/3: 65 53 144 -1", "GP/6: 5 6 110 -1"};
    // A repeated message 1 restarts GB's cycle; GA's message 2 without its message 1 and a later
    // change of message total spoil GA's cycles, so only GB completes.
    QTest::newRow("message out of turn spoils its cycle")
        << QByteArray("$GBGSV,2,1,02,21,41,301,30*\r\n$GBGSV,2,1,02,21,41,301,31*\r\n"
                      "$GAGSV,2,2,02,22,82,135,*\r\n$GBGSV,2,2,02,22,82,135,*\r\n"
                      "$GAGSV,2,1,02,07,23,126,*\r\n$GAGSV,3,2,02,12,,,*\r\n")
        << QStringList{"GB/: 21 41 301 31, 22 82 135 -1"};
    // Elevation 91, azimuth 360 and SNR 100 are out of range and read as -1; a PRN that is not a
    // number drops that satellite, leaving the GI cycle empty.
    QTest::newRow("fields out of range are empty")
        << QByteArray("$QZGSV,1,1,01,193,91,360,100*\r\n$GIGSV,1,1,01,x,10,10,10*\r\n")
        << QStringList{"QZ/: 193 -1 -1 -1", "GI/: "};
}

// Talker, signal and satellites are turned into one line per finished cycle.
void TestNmeaParser::satelliteCycles()
{
    QFETCH(QByteArray, sentences);
    QFETCH(QStringList, cycles);
    Pipe p;
    QStringList got;
    for (const Item &item : p.feed(sentences)) {
        const GpsFact *e = item.fact();
        if (!e || e->kind != GpsFact::Satellites)
            continue;
        QStringList sats;
        for (const GpsSatellite &s : e->satellites)
            sats << QStringLiteral("%1 %2 %3 %4").arg(s.prn).arg(s.elevation).arg(s.azimuth).arg(s.snr);
        got << e->talker + QLatin1Char('/') + e->signal + QStringLiteral(": ") +
                   sats.join(QStringLiteral(", "));
    }
    QCOMPARE(got, cycles);
}

// Checks how GGA altitude joins the fix of the same second, whether the GGA comes before or after
// the RMC.
void TestNmeaParser::fixAltitude_data()
{
    QTest::addColumn<QByteArray>("sentences");
    // Per Fix: its altitude ("-" none); "+a" for a later FixAltitude.
    QTest::addColumn<QStringList>("expected");
    const QByteArray rmc = "$GNRMC,003956.00,A,4552.65403,S,17030.00668,E,0.025,,120419,,,A,V*07\r\n";
    // A GGA just before the RMC of the same time puts its altitude into the fix.
    QTest::newRow("GGA before, same second")
        << "$GPGGA,003956.00,4552.65403,S,17030.00668,E,1,12,0.64,14.2,M,1.8,M,,*\r\n" + rmc
        << QStringList{"14.2"};
    // An RMC without a waiting GGA gives a fix without altitude; the next GGA in the same whole
    // second, 56.50 here, gives one FixAltitude, and a further GGA adds nothing.
    QTest::newRow("GGA after, same second, once")
        << rmc + "$GNGGA,003956.50,4552.65403,S,17030.00668,E,1,12,0.64,14.3,M,1.8,M,,*\r\n"
                 "$GLGGA,003956.00,4552.65403,S,17030.00668,E,1,12,0.64,14.9,M,1.8,M,,*\r\n"
        << QStringList{"-", "+14.3"};
    // GGAs of the seconds before and after never attach to the fix.
    QTest::newRow("GGA of another second") << "$GNGGA,003955.00,,,,,1,12,0.64,14.2,M,1.8,M,,*\r\n" + rmc +
                                                  "$GNGGA,003957.00,,,,,1,12,0.64,14.2,M,1.8,M,,*\r\n"
                                           << QStringList{"-"};
    // A GGA with an empty altitude adds nothing.
    QTest::newRow("GGA without altitude") << rmc + "$GNGGA,003956.00,,,,,0,00,,,M,,M,,*\r\n"
                                          << QStringList{"-"};
}

void TestNmeaParser::fixAltitude()
{
    QFETCH(QByteArray, sentences);
    QFETCH(QStringList, expected);
    Pipe p;
    QStringList got;
    for (const Item &item : p.feed(sentences)) {
        if (!item.fact())
            continue;
        const GpsFact &e = *item.fact();
        if (e.kind == GpsFact::Position) {
            got << (e.fix.altitude ? QString::number(*e.fix.altitude) : QStringLiteral("-"));
            // Every row has one RMC, so every fix must carry its time and exact coordinates as
            // doubles.
            QCOMPARE(e.fix.utc, QDateTime(QDate(2019, 4, 12), QTime(0, 39, 56), Qt::UTC));
            QCOMPARE(e.fix.latitude, -(45 + 52.65403 / 60));
            QCOMPARE(e.fix.longitude, 170 + 30.00668 / 60);
        } else if (e.kind == GpsFact::FixAltitude) {
            got << QLatin1Char('+') + QString::number(*e.fix.altitude);
        }
    }
    QCOMPARE(got, expected);
}

// Rows cover a fix with altitude and milliseconds, one with neither time nor altitude, and one at
// a whole second.
void TestNmeaParser::gpxWriter_data()
{
    QTest::addColumn<GpsFix>("fix");
    QTest::addColumn<QString>("trkpt");
    GpsFix full;
    full.utc = QDateTime(QDate(2019, 4, 12), QTime(0, 39, 56, 250), Qt::UTC);
    full.latitude = -(45 + 52.65403 / 60);
    full.longitude = 170 + 30.00668 / 60;
    full.altitude = 14.2;
    // Coordinates are written with nine decimals, elevation with three, and the time with
    // milliseconds when they are not zero.
    QTest::newRow("south, altitude, milliseconds")
        << full
        << "<trkpt lat=\"-45.877567167\" lon=\"170.500111333\"><ele>14.200</ele>"
           "<time>2019-04-12T00:39:56.250Z</time></trkpt>";
    GpsFix bare;
    bare.latitude = 0.5;
    bare.longitude = -0.25;
    // Without time or altitude the trkpt has no children and closes itself.
    QTest::newRow("west, no date, no altitude")
        << bare << "<trkpt lat=\"0.500000000\" lon=\"-0.250000000\"/>";
    GpsFix whole = full;
    whole.utc.setTime(QTime(23, 59, 59));
    whole.altitude.reset();
    // Milliseconds of zero are left out of the time text.
    QTest::newRow("whole second")
        << whole
        << "<trkpt lat=\"-45.877567167\" lon=\"170.500111333\"><time>2019-04-12T23:59:59Z</time></trkpt>";
}

// The GPX on a buffer: GPX 1.1 with our creator, one trk and trkseg, each fix a trkpt.
void TestNmeaParser::gpxWriter()
{
    QFETCH(GpsFix, fix);
    QFETCH(QString, trkpt);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The same fix twice checks that each fix becomes its own trkpt in order.
    QVERIFY(writeGpx(&out, {fix, fix}, QStringLiteral("TavrinPelmora 1.1.1")));
    QString text = QString::fromUtf8(out.data());
    // Whitespace between tags is removed, so indentation does not affect the comparisons.
    text.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    QVERIFY2(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx "
                                            "xmlns=\"http://www.topografix.com/GPX/1/1\"")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral(" version=\"1.1\" creator=\"TavrinPelmora 1.1.1\"")));
    // The output must end with a newline after the closing gpx tag.
    QVERIFY(text.endsWith(QStringLiteral("><trk><trkseg>") + trkpt + trkpt +
                          QStringLiteral("</trkseg></trk></gpx>\n")));
}

// Checks that the track holds at most kMaxPoints fixes, dropping the oldest, and that a late
// altitude attaches only to the last fix of the same time.
void TestNmeaParser::trackBound()
{
    GpsTrack track;
    GpsFix f;
    // Two adds past the bound drop the fixes with latitudes 0 and 1, so the oldest kept has
    // latitude 2.
    for (int i = 0; i < GpsTrack::kMaxPoints + 2; ++i) {
        f.latitude = i;
        track.add(f);
    }
    QCOMPARE(track.size(), GpsTrack::kMaxPoints);
    QCOMPARE(track.fixes().front().latitude, 2.0);
    // A late GGA only for the last fix, and only of its time.
    f.utc = QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3), Qt::UTC);
    track.add(f);
    // A time one second off leaves the last fix without altitude; only its own time sets it.
    track.setAltitude(f.utc.addSecs(1), 5);
    QVERIFY(!track.fixes().back().altitude);
    track.setAltitude(f.utc, 5);
    QCOMPARE(*track.fixes().back().altitude, 5.0);
}

// The reply frame is a seven-byte head, the payload, and a two-byte tail; the last four head bytes
// carry the payload length, little-endian.
void TestNmeaParser::mapImageReplyFrame_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("2402fd00000000");
    QTest::newRow("two bytes") << QByteArray("AB") << QByteArray::fromHex("2402fd02000000");
    // 0x12345 bytes give the length bytes 45 23 01 00, lowest byte first.
    QTest::newRow("little-endian length")
        << QByteArray(0x12345, 'j') << QByteArray::fromHex("2402fd45230100");
    // 2 * 320 * 240 = 153600 = 0x25800, written as 00 58 02 00.
    QTest::newRow("one RGB565 picture")
        << QByteArray(2 * 320 * 240, '\xff') << QByteArray::fromHex("2402fd00580200");
}

void TestNmeaParser::mapImageReplyFrame()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, head);
    const QByteArray frame = mapImageReply(payload);
    // Nine extra bytes: seven of head and two of tail.
    QCOMPARE(frame.size(), payload.size() + 9);
    QCOMPARE(frame.left(7), head);
    QCOMPARE(frame.mid(7, payload.size()), payload);
    QCOMPARE(frame.right(2), QByteArray::fromHex("fd02"));
}

// Each pixel becomes two bytes, lowest first: red's top five bits, green's top six, blue's top
// five, packed as r << 11 | g << 5 | b.
void TestNmeaParser::rgb565Pixels()
{
    QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
    // Pure red gives 0xF800, pure green 0x07E0 and pure blue 0x001F, stored as 00f8, e007 and
    // 1f00.
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(2, 0, qRgb(0, 0, 255));
    // 0x12 >> 3 = 2, 0x34 >> 2 = 13, 0x56 >> 3 = 10, so 2 << 11 | 13 << 5 | 10 = 0x11AA, stored as
    // aa11.
    img.setPixel(0, 1, qRgb(0x12, 0x34, 0x56));
    img.setPixel(1, 1, 0);                      // the zero pixel of a cut beyond the page
    // 0x07 >> 3, 0x03 >> 2 and 0x07 >> 3 are all zero, so this pixel packs to 0000.
    img.setPixel(2, 1, qRgb(0x07, 0x03, 0x07)); // bits below the kept ones vanish
    QCOMPARE(rgb565Payload(img), QByteArray::fromHex("00f8"
                                                     "e007"
                                                     "1f00"
                                                     "aa11"
                                                     "0000"
                                                     "0000"));

    // Another format gives the same values.
    QCOMPARE(rgb565Payload(img.convertToFormat(QImage::Format_RGB32)), QByteArray::fromHex("00f8"
                                                                                           "e007"
                                                                                           "1f00"
                                                                                           "aa11"
                                                                                           "0000"
                                                                                           "0000"));
    // Size check for a full 320x240 snapshot: two bytes per pixel.
    QCOMPARE(rgb565Payload(QImage(QSize(320, 240), QImage::Format_RGB32)).size(), 2 * 320 * 240);
}

// Runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestNmeaParser)
#include "tst_nmeaparser.moc"
