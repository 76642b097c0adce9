// SPDX-License-Identifier: GPL-3.0-or-later
#include "../net/loopback.h"
#include "common/mytcpserver.h"
#include "foreigntextprobe.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "slowdown.h"
#include "smalldisk.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"
#include "tools/gps/skyview.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>

#include "mapstate.h"

// The GPS tab through its real sources: a receiver on a pty, a device on a loopback TCP connection,
// and the map page with tiles from a local server.
class TestGpsTab : public QObject, protected SerialTabFixture<GpsTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void receiverFillsLabelsAndMovesTheMap();
    void receiverLogThroughThePort();
    void multiConstellationLogThroughThePort_data();
    void multiConstellationLogThroughThePort();
    void trailKeepsItsBoundAndSurvivesTheMapType();
    void skyPositions_data();
    void skyPositions();
    void skyViewTakesTheMapsPlace();
    void trackExportOnAFullDiskSaysSo();
    void receiveArea();
    void deviceConnectsAndIsAlone();
    void deviceZoomWithMapTypeLeavesNoPageError();
    void mapPictureReplies_data();
    void mapPictureReplies();
    void jpgReplyReplacesALinkNamedSaveJpg();
    void jpgRepliesLeaveAReadOnlyFolder();
    void pushedFiles();
    void pushedFilesStayInTheFolder();
    void unfinishedPushKeepsTheOldFile_data();
    void unfinishedPushKeepsTheOldFile();
    void refusedPushEndsAfterTheStallTime();
    void unreadRepliesAreBounded_data();
    void unreadRepliesAreBounded();
    void queuedRequestsLeaveWithTheirDevice_data();
    void queuedRequestsLeaveWithTheirDevice();
    void disconnectDropsAHalfSentence();
    void failedListenSaysWhy();
    void deviceFieldsShowAsText_data();
    void deviceFieldsShowAsText();

private:
    template <class T> T *widget(const QString &name) const
    {
        T *c = m_tab->template findChild<T *>(name);
        if (!c)
            qFatal("no widget %s", qPrintable(name));
        return c;
    }
    QString label(const QString &name) const { return widget<QLabel>(name)->text(); }
    QString area() const { return widget<QTextEdit>("recvEdit_gps")->toPlainText(); }
    QJsonObject mapState();
    // A script's result in the page, as JSON.
    QJsonDocument pageValue(const QString &script);
    // Starts the server on a free port and connects a device to it.
    std::unique_ptr<QTcpSocket> connectDevice();
    // Reads one map image reply: its payload, or empty when none came whole.
    static QByteArray readReply(QTcpSocket &device);
    // Opens the GPS port on the pty board.
    bool openPort();
    // Files in the working directory, hidden ones too.
    static QStringList folder();

    QProcess m_tiles;
    QTemporaryDir m_work;
    QString m_oldDir;
    quint16 m_port = 0;
};

void TestGpsTab::initTestCase()
{
    QVERIFY(listBoard("gps"));
    m_tiles.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_TEST_SOURCE_DIR "/tileserver.py")});
    QVERIFY(m_tiles.waitForReadyRead(10000));
    const QByteArray base = "http://127.0.0.1:" + m_tiles.readLine().trimmed();
    qputenv("PELMORA_MAP_TILE_URL", base + "/normal/{z}/{x}/{y}.png");
    qputenv("PELMORA_MAP_HYBRID_TILE_URL", base + "/hybrid/{z}/{y}/{x}");
    qputenv("PELMORA_MAP_HYBRID_LABEL_URL", "");
    // Pushed files and save.jpg go to the working directory.
    QVERIFY(m_work.isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_work.path());
}

void TestGpsTab::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
    m_tiles.closeWriteChannel(); // the server ends with its input
    if (!m_tiles.waitForFinished(3000))
        m_tiles.kill();
    m_tiles.waitForFinished();
}

void TestGpsTab::init()
{
    QVERIFY(setUpTab());
    m_tab->resize(840, 595);
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->isLoaded(), 30000);
}

void TestGpsTab::cleanup()
{
    tearDownTab();
}

QJsonObject TestGpsTab::mapState()
{
    return mapStateOf(widget<QWebEngineView>("webView_gps"));
}

std::unique_ptr<QTcpSocket> TestGpsTab::connectDevice()
{
    m_port = loopback::freeTcpPort();
    widget<QComboBox>("gps_com")->setCurrentIndex(1);
    widget<QSpinBox>("gps_tcp_port_s")->setValue(m_port);
    widget<QPushButton>("gps_tcp_server_link")->click();
    if (!m_tab->server()->isListening())
        return nullptr;
    auto device = loopback::connectTo(m_port);
    if (device && !QTest::qWaitFor([&] { return m_tab->server()->clientCount() == 1; }, 3000))
        return nullptr;
    return device;
}

QByteArray TestGpsTab::readReply(QTcpSocket &device)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (got.size() >= 7) {
            quint32 n = 0;
            memcpy(&n, got.constData() + 3, 4);
            if (got.size() >= qint64(n) + 9)
                break;
        }
        device.waitForReadyRead(20);
        got += device.readAll();
        QCoreApplication::processEvents();
    }
    if (got.size() < 9 || !got.startsWith(QByteArray("$\x02\xFD", 3)))
        return QByteArray();
    quint32 n = 0;
    memcpy(&n, got.constData() + 3, 4);
    if (got.size() != qint64(n) + 9 || !got.endsWith(QByteArray("\xFD\x02", 2)))
        return QByteArray();
    return got.mid(7, int(n));
}

bool TestGpsTab::openPort()
{
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    return m_tab->portGroup()->isOpen();
}

QStringList TestGpsTab::folder()
{
    return QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

void TestGpsTab::receiverFillsLabelsAndMovesTheMap()
{
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
    QVERIFY(!widget<QComboBox>("gps_com")->isEnabled());
    QCOMPARE(label("label_gps_utc_data"), QStringLiteral("未知"));

    const QByteArray log = "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n"
                           "$GPRMC,081530.25,A,0420.1234,N,00030.5678,W,0.5,54.7,010513,,,A*6C\r\n"
                           "$GPVTG,54.7,T,,M,0.5,N,36.0,K*48\r\n"
                           "$GPGGA,081530.25,0420.1234,N,00030.5678,W,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
                           "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
    // In irregular pieces, a poll or more apart.
    for (int at = 0, step = 7; at < log.size(); at += step, step = step * 3 % 41 + 5) {
        QVERIFY(m_board->write(log.mid(at, step)));
        QTest::qWait(15);
    }
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("11"));
    QCOMPARE(label("label_gps_location"), QStringLiteral("3D定位"));
    QCOMPARE(label("label_latitude"), QStringLiteral("04.3353900N"));
    QCOMPARE(label("label_latitude_2"), QStringLiteral("=04°20.1234'N"));
    QCOMPARE(label("label_longitude"), QStringLiteral("-000.5094633W"));
    QCOMPARE(label("label_longitude_2"), QStringLiteral("=000°30.5678'W"));
    QCOMPARE(label("label_gps_utc_data"), QStringLiteral("2013年05月01日"));
    QCOMPARE(label("label_gps_utc_time"), QStringLiteral("08时15分30.250秒"));
    QCOMPARE(label("label_gps_utc8_time"), QStringLiteral("16时15分30.250秒"));
    QCOMPARE(label("label_gps_seed"), QStringLiteral("10.000m/s"));
    QCOMPARE(label("label_gps_seed_2"), QStringLiteral("=36.0km/h"));
    QCOMPARE(label("label_lgps_high"), QStringLiteral("545.4米"));
    QCOMPARE(label("label_gps_num"), QStringLiteral("08"));
    // Near the equator and the prime meridian the map moves too.
    QTRY_VERIFY_WITH_TIMEOUT(!mapState().value(QStringLiteral("marker")).isNull(), 5000);
    const QJsonArray marker = mapState().value(QStringLiteral("marker")).toArray();
    QCOMPARE(marker.at(0).toDouble(), 4.33539);
    QCOMPARE(marker.at(1).toDouble(), -0.5094633);
}

// A real receiver's log (southern hemisphere, six decimals of minutes, GPGSA saying 2D), in irregular
// pieces through the port: the labels end as the log's last sentences say, the marker where gpsd puts it.
void TestGpsTab::receiverLogThroughThePort()
{
    QFile f(QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea/quectel.log"));
    if (!f.exists())
        QSKIP("the receiver logs are not here");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
    for (int at = 0, step = 1; at < log.size(); at += step, step = (step * 37 + 11) % 700 + 1) {
        QVERIFY(m_board->write(log.mid(at, step)));
        QTest::qWait(2);
    }
    QTRY_COMPARE(label("label_gps_utc_time"), QStringLiteral("02时21分02.000秒"));
    QCOMPARE(label("label_latitude"), QStringLiteral("-36.7459913S"));
    QCOMPARE(label("label_latitude_2"), QStringLiteral("=36°44.759484'S"));
    QCOMPARE(label("label_longitude"), QStringLiteral("174.7345483E"));
    QCOMPARE(label("label_gps_utc8_time"), QStringLiteral("10时21分02.000秒"));
    QCOMPARE(label("label_lgps_high"), QStringLiteral("56.1米"));
    QCOMPARE(label("label_gps_num_view"), QStringLiteral("16"));
    QCOMPARE(label("label_gps_location"), QStringLiteral("2D定位"));
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(mapState().value(QStringLiteral("marker")).toArray().at(0).toDouble() + 36.7459914) < 2e-7,
        5000);
    QVERIFY(qAbs(mapState().value(QStringLiteral("marker")).toArray().at(1).toDouble() - 174.7345484) < 2e-7);
}

QJsonDocument TestGpsTab::pageValue(const QString &script)
{
    QString json;
    bool done = false;
    widget<QWebEngineView>("webView_gps")->page()->runJavaScript(script, [&](const QVariant &v) {
        json = v.toString();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QJsonDocument();
    return QJsonDocument::fromJson(json.toUtf8());
}

void TestGpsTab::multiConstellationLogThroughThePort_data()
{
    QTest::addColumn<QString>("file");
    // Sum of each talker's last "in view" field.
    QTest::addColumn<QString>("inView");
    QTest::newRow("u-blox ZED-F9P") << "ublox-zed-f9p-nmea.log"
                                    << "41";
    QTest::newRow("SiRFstarV") << "sirfstarv-nmea.log"
                               << "22";
    QTest::newRow("u-blox 8") << "rx210.log"
                              << "17";
}

// Receivers that speak for several constellations, in irregular pieces through the port: every
// label fills, the marker and the trail follow the RMC fixes, and the track exported as GPX reads
// back in gpsbabel with the same points.
void TestGpsTab::multiConstellationLogThroughThePort()
{
    QFETCH(QString, file);
    QFETCH(QString, inView);
    QFile f(QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea-gnss/") + file);
    if (!f.exists())
        QSKIP("the multi-constellation logs are not here");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    // The fixes, read here on their own: time, then the coordinate fields.
    QList<QStringList> rmc;
    for (const QByteArray &line : log.split('\n'))
        if (line.size() > 6 && line.startsWith('$') && line.mid(3, 3) == "RMC" &&
            line.split(',').value(2) == "A")
            rmc << QString::fromLatin1(line).split(QLatin1Char(','));
    QVERIFY(rmc.size() >= 20);
    const auto degrees = [](const QString &field, const QString &hemisphere, int width) {
        const double v = field.left(width).toDouble() + field.mid(width).toDouble() / 60;
        return hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W") ? -v : v;
    };

    QVERIFY(openPort());
    for (int at = 0, step = 1; at < log.size(); at += step, step = (step * 37 + 11) % 700 + 1) {
        QVERIFY(m_board->write(log.mid(at, step)));
        QTest::qWait(2);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_tab->track().size(), rmc.size(), 15000);
    for (const char *name : {"label_latitude", "label_latitude_2", "label_longitude", "label_longitude_2",
                             "label_gps_utc_data", "label_gps_utc_time", "label_gps_utc8_data",
                             "label_gps_utc8_time", "label_lgps_high", "label_gps_num", "label_gps_location"})
        QVERIFY2(!label(QLatin1String(name)).isEmpty() &&
                     label(QLatin1String(name)) != QStringLiteral("未知"),
                 name);
    QCOMPARE(label("label_gps_num_view"), inView);

    const QStringList last = rmc.last();
    const double lat = degrees(last[3], last[4], 2), lon = degrees(last[5], last[6], 3);
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(mapState().value(QStringLiteral("marker")).toArray().at(0).toDouble() - lat) < 2e-7, 5000);
    QVERIFY(qAbs(mapState().value(QStringLiteral("marker")).toArray().at(1).toDouble() - lon) < 2e-7);
    const QJsonArray trail = pageValue(QStringLiteral("JSON.stringify(gpsTrack)")).array();
    QCOMPARE(trail.size(), rmc.size());
    for (int i = 0; i < rmc.size(); ++i) {
        QVERIFY2(qAbs(trail[i].toArray()[0].toDouble() - degrees(rmc[i][3], rmc[i][4], 2)) < 2e-7,
                 qPrintable(rmc[i][1]));
        QVERIFY2(qAbs(trail[i].toArray()[1].toDouble() - degrees(rmc[i][5], rmc[i][6], 3)) < 2e-7,
                 qPrintable(rmc[i][1]));
    }
    QCOMPARE(mapState().value(QStringLiteral("trailPoints")).toInt(), rmc.size());

    // The export, read back by a standard GPS tool.
    const QString gpx = m_work.filePath(QStringLiteral("track.gpx"));
    m_dialogs->saveAnswers << gpx;
    widget<QPushButton>("gps_exportTrackButton")->click();
    QVERIFY(QFile::exists(gpx));
    if (QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty())
        QSKIP("gpsbabel is not installed (scripts/deps.sh installs it)");
    QProcess babel;
    babel.start(QStringLiteral("gpsbabel"),
                {"-t", "-i", "gpx", "-f", gpx, "-o", "gpx,gpxver=1.1", "-F", "-"});
    QVERIFY(babel.waitForFinished(30000));
    QCOMPARE(babel.exitCode(), 0);
    QXmlStreamReader back(babel.readAllStandardOutput());
    int n = 0;
    while (!back.atEnd()) {
        if (back.readNext() != QXmlStreamReader::StartElement || back.name() != QLatin1String("trkpt"))
            continue;
        QVERIFY(n < rmc.size());
        const QStringList &r = rmc[n];
        QVERIFY2(qAbs(back.attributes().value("lat").toDouble() - degrees(r[3], r[4], 2)) < 1e-9,
                 qPrintable(r[1]));
        QVERIFY2(qAbs(back.attributes().value("lon").toDouble() - degrees(r[5], r[6], 3)) < 1e-9,
                 qPrintable(r[1]));
        const GpsFix &fix = m_tab->track().fixes()[size_t(n)];
        QString time, ele;
        while (back.readNextStartElement()) {
            if (back.name() == QLatin1String("time"))
                time = back.readElementText();
            else if (back.name() == QLatin1String("ele"))
                ele = back.readElementText();
            else
                back.skipCurrentElement();
        }
        QCOMPARE(QDateTime::fromString(time, Qt::ISODateWithMs), fix.utc);
        QCOMPARE(QDateTime::fromString(time, Qt::ISODateWithMs).time().toString("hhmmss"), r[1].left(6));
        QVERIFY2(fix.altitude.has_value() && qAbs(ele.toDouble() - *fix.altitude) < 1e-3, qPrintable(r[1]));
        ++n;
    }
    QVERIFY2(!back.hasError(), qPrintable(back.errorString()));
    QCOMPARE(n, rmc.size());
}

// The page keeps at most 100 000 points, oldest out first; another map type and the clear button.
void TestGpsTab::trailKeepsItsBoundAndSurvivesTheMapType()
{
    const QJsonObject s =
        pageValue(QStringLiteral("var p = []; for (var i = 0; i < 100000; ++i) p.push([i / 1e5, 1]);"
                                 "gpsTrackSet(p); gpsTrackAdd(50, 8); gpsTrackAdd(50.5, 8.5);"
                                 "JSON.stringify({n: gpsTrack.length, first: gpsTrack[0], last: "
                                 "gpsTrack[99999], state: JSON.parse(mapState())})"))
            .object();
    QCOMPARE(s.value("n").toInt(), 100000);
    QCOMPARE(s.value("first").toArray()[0].toDouble(), 2 / 1e5);
    QCOMPARE(s.value("last").toArray()[0].toDouble(), 50.5);
    QCOMPARE(s.value("state").toObject().value("trailPoints").toInt(), 100000);

    QVERIFY(openPort());
    QVERIFY(m_board->write("$GNRMC,003956.00,A,4552.65403,S,17030.00668,E,0.025,,120419,,,A,V*07\r\n"));
    QTRY_COMPARE(m_tab->track().size(), 1);
    QTRY_COMPARE(pageValue(QStringLiteral("JSON.stringify(gpsTrack[99999])")).array()[0].toDouble(),
                 -45.8775671);
    m_tab->map()->run(QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);"));
    QTRY_COMPARE(mapState().value(QStringLiteral("type")).toString(), QStringLiteral("hybrid"));
    QCOMPARE(mapState().value(QStringLiteral("trailPoints")).toInt(), 100000);
    QVERIFY(mapState().value(QStringLiteral("trailOnMap")).toBool());

    widget<QPushButton>("gps_clearTrackButton")->click();
    QTRY_COMPARE(mapState().value(QStringLiteral("trailPoints")).toInt(), 0);
    QCOMPARE(m_tab->track().size(), 0);
    QCOMPARE(pageValue(QStringLiteral("JSON.stringify(gpsTrack)")).array().size(), 0);
}

void TestGpsTab::skyPositions_data()
{
    QTest::addColumn<int>("azimuth");
    QTest::addColumn<int>("elevation");
    QTest::addColumn<QPointF>("pixel");
    // A 585 x 395 view: a plot of 362 pixels across, centred on (195, 197.5).
    QTest::newRow("zenith") << 0 << 90 << QPointF(195, 197.5);
    QTest::newRow("north horizon") << 0 << 0 << QPointF(195, 16.5);
    QTest::newRow("east horizon") << 90 << 0 << QPointF(376, 197.5);
    QTest::newRow("south, 45 up") << 180 << 45 << QPointF(195, 288);
    QTest::newRow("west, 30 up") << 270 << 30 << QPointF(195 - 181 * 60 / 90.0, 197.5);
    QTest::newRow("north-east, 60 up")
        << 45 << 60 << QPointF(195 + 181 / 3.0 * M_SQRT1_2, 197.5 - 181 / 3.0 * M_SQRT1_2);
}

// Where a satellite lands, and that it is drawn there in its constellation's colour with a bar
// for its SNR (none for an empty one).
void TestGpsTab::skyPositions()
{
    QFETCH(int, azimuth);
    QFETCH(int, elevation);
    QFETCH(QPointF, pixel);
    GpsSkyView sky;
    sky.resize(585, 395);
    const QPointF at = GpsSkyView::skyPoint(sky.plotRect(), azimuth, elevation);
    QVERIFY2(qAbs(at.x() - pixel.x()) < 0.01 && qAbs(at.y() - pixel.y()) < 0.01,
             qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    sky.setCycle("GL", "", {GpsSatellite{65, elevation, azimuth, 40}});
    sky.setCycle("GP", "1", {GpsSatellite{7, -1, -1, -1}});
    const QImage image = sky.grab().toImage();
    QCOMPARE(image.pixelColor(pixel.toPoint()), GpsSkyView::talkerColor("GL"));
    const auto barPixels = [&](const QColor &c) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(sky.plotRect().right()) + 20; x < image.width(); ++x)
                n += image.pixelColor(x, y) == c;
        return n;
    };
    QVERIFY(barPixels(GpsSkyView::talkerColor("GL")) > 100);
    QCOMPARE(barPixels(GpsSkyView::talkerColor("GP")), 0);
    QCOMPARE(sky.shown().size(), 2);
    QCOMPARE(sky.shown().first().talker, QStringLiteral("GP"));
}

// The sky view shows in the map's place from real GSV cycles; the map keeps its size and still
// answers a device's picture requests underneath; a second click brings the map back.
void TestGpsTab::skyViewTakesTheMapsPlace()
{
    auto *button = widget<QPushButton>("gps_skyButton");
    auto *sky = widget<GpsSkyView>("gps_skyView");
    auto *map = widget<QWebEngineView>("webView_gps");
    m_tab->show();
    const QSize mapSize = map->size();
    QVERIFY(button->isCheckable());
    QVERIFY(!sky->isVisible());
    button->click();
    QVERIFY(sky->isVisible());
    QCOMPARE(sky->geometry(), map->parentWidget()->geometry());
    QCOMPARE(map->size(), mapSize);

    auto device = connectDevice();
    QVERIFY(device);
    device->write("$GPGSV,1,1,02,05,06,110,19,10,24,284,*\r\n$GLGSV,1,1,01,65,53,144,35*\r\n");
    QTRY_COMPARE(sky->shown().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->snapshot(64, 64).pixel(32, 10) == qRgb(255, 0, 0), 15000);
    device->write("$QRLOC,3020.1234,N,12030.5678,E*\r\n");
    const QByteArray payload = readReply(*device);
    QCOMPARE(payload.size(), 320 * 240 * 2);
    QTRY_COMPARE(mapState().value(QStringLiteral("marker")).toArray().at(1).toDouble(), 120.5094633);
    button->click();
    QVERIFY(!sky->isVisible());
    QVERIFY(map->isVisible());
    QCOMPARE(map->size(), mapSize);
}

void TestGpsTab::trackExportOnAFullDiskSaysSo()
{
    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString earlier = disk.filePath(QStringLiteral("earlier.gpx"));
    const QByteArray earlierBytes = "written before the disk filled\n";
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlierBytes) == earlierBytes.size());
    }
    QVERIFY(disk.fill());
    const QStringList files = disk.files();

    for (const QString &path : {disk.filePath(QStringLiteral("new.gpx")), earlier}) {
        m_dialogs->clear();
        m_dialogs->saveAnswers << path;
        widget<QPushButton>("gps_exportTrackButton")->click();
        QCOMPARE(m_dialogs->messages().size(), 1);
        const Dialogs::Request said = m_dialogs->requests.last();
        QCOMPARE(said.kind, Dialogs::Kind::Critical);
        QCOMPARE(said.title, QStringLiteral("错误"));
        QVERIFY2(said.text.contains(QDir::toNativeSeparators(path)) &&
                     said.text.contains(qt_error_string(ENOSPC)),
                 qPrintable(said.text));
        QCOMPARE(disk.files(), files);
        QFile kept(earlier);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), earlierBytes);
    }
}

void TestGpsTab::receiveArea()
{
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    widget<QCheckBox>("checkBox_gps_re16")->setChecked(true);
    QVERIFY(m_board->write("$GP\r\n"));
    QTRY_COMPARE(area(), QStringLiteral("24 47 50 0D 0A "));
    widget<QCheckBox>("checkBox_gps_re16")->setChecked(false);
    widget<QPushButton>("gps_cleanButton")->click();
    // Markup in received text is shown as text; a zero byte hides the rest of its chunk.
    QVERIFY(m_board->write(QByteArray("<b>A</b>\0B", 10)));
    QTRY_COMPARE(area(), QStringLiteral("<b>A</b>"));
    // The area keeps its bound however much comes.
    QByteArray line(100, 'x');
    line += "\r\n";
    for (int i = 0; i < 40; ++i) {
        QVERIFY(m_board->write(line.repeated(20)));
        QTest::qWait(12);
    }
    QTRY_VERIFY(area().endsWith(QStringLiteral("xxxx\n")));
    QVERIFY(widget<QTextEdit>("recvEdit_gps")->document()->characterCount() <= GpsTab::kAreaChars * 5 / 4);
}

void TestGpsTab::deviceConnectsAndIsAlone()
{
    auto device = connectDevice();
    QVERIFY(device);
    QVERIFY(!widget<QComboBox>("gps_com")->isEnabled());
    QCOMPARE(widget<QPushButton>("gps_tcp_server_link")->text(), QStringLiteral("停止"));
    QTRY_VERIFY(area().contains(QStringLiteral("监听成功")));
    QTRY_VERIFY(area().contains(QStringLiteral("上线通知:[127.0.0.1:%1]").arg(device->localPort())));
    // A second device is let in and put out at once, without a word.
    auto second = loopback::connectTo(m_port);
    QVERIFY(second);
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QAbstractSocket::UnconnectedState, 3000);
    QCOMPARE(area().count(QStringLiteral("上线通知")), 1);
    // Data comes in, shown with its sender.
    device->write("$GPGSV,3,1,07*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("07"));
    QVERIFY(area().contains(QStringLiteral("[127.0.0.1:%1]").arg(device->localPort())));
    widget<QPushButton>("gps_tcp_server_link")->click();
    QTRY_VERIFY(area().contains(QStringLiteral("下线通知")));
    QTRY_VERIFY(area().contains(QStringLiteral("停止监听成功")));
    QVERIFY(widget<QComboBox>("gps_com")->isEnabled());
}

// A device's QRSET brings a zoom and a map type together: the map draws the zoom as a movement,
// and the new map type must not come down on it half-way. The page ends at what was asked for
// and throws nothing.
void TestGpsTab::deviceZoomWithMapTypeLeavesNoPageError()
{
    auto *view = widget<QWebEngineView>("webView_gps");
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$GPRMC,081530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(!mapState().value(QStringLiteral("marker")).isNull(), 5000);
    QTest::qWait(500);
    const QStringList before = pageErrorsOf(view);
    const int startZoom = mapState().value(QStringLiteral("zoom")).toInt();
    struct Set
    {
        const char *sentence;
        int zoom;
        const char *type;
    };
    // Each zoom within the distance the map animates from the one before.
    for (const Set &set : {Set{"$QRSET,%1,S,RGB565,0,0*\r\n", startZoom + 2, "hybrid"},
                           Set{"$QRSET,%1,N,RGB565,0,0*\r\n", startZoom - 1, "normal"},
                           Set{"$QRSET,%1,S,JPG,0,0*\r\n", startZoom + 3, "hybrid"}}) {
        device->write(QByteArray(set.sentence).replace("%1", QByteArray::number(set.zoom)));
        QTRY_COMPARE_WITH_TIMEOUT(mapState().value(QStringLiteral("type")).toString(),
                                  QLatin1String(set.type), 5000);
        // Past the end of any movement the zoom started.
        QTest::qWait(600);
        const QStringList errors = pageErrorsOf(view).mid(before.size());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        const QJsonObject s = mapState();
        QCOMPARE(s.value(QStringLiteral("zoom")).toInt(), set.zoom);
        QVERIFY(s.value(QStringLiteral("marker")).isNull());
        QVERIFY(qAbs(s.value(QStringLiteral("center")).toArray().at(0).toDouble() - 30.33539) < 1e-6);
        QVERIFY(qAbs(s.value(QStringLiteral("center")).toArray().at(1).toDouble() - 120.5094633) < 1e-6);
    }
}

void TestGpsTab::mapPictureReplies_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("jpg");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("notice");
    QTest::newRow("rgb565 default size") << QByteArray() << false << QSize(320, 240) << QString();
    QTest::newRow("rgb565 smaller") << QByteArray("$QRSET,12,N,RGB565,160,90*\r\n") << false << QSize(160, 90)
                                    << QString();
    QTest::newRow("jpg") << QByteArray("$QRSET,25,N,JPG,0,0*\r\n") << true << QSize(320, 240) << QString();
    // A picture larger than 1024 a side is refused, and the size stays as it was.
    QTest::newRow("too large keeps the size")
        << QByteArray("$QRSET,12,N,RGB565,160,90*\r\n$QRSET,12,N,RGB565,65535,65535*\r\n") << false
        << QSize(160, 90) << QStringLiteral("拒绝地图图片尺寸65535×65535：宽和高最多1024像素");
}

void TestGpsTab::mapPictureReplies()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, jpg);
    QFETCH(QSize, size);
    QFETCH(QString, notice);
    auto device = connectDevice();
    QVERIFY(device);
    if (!setup.isEmpty()) {
        device->write(setup);
        QTest::qWait(300);
    }
    // The tiles of the normal map are red; wait until they show.
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->snapshot(64, 64).pixel(32, 10) == qRgb(255, 0, 0), 15000);
    device->write("$QRLOC,3020.1234,N,12030.5678,E*\r\n");
    const QByteArray payload = readReply(*device);
    QVERIFY(!payload.isEmpty());
    QImage picture;
    if (jpg) {
        QVERIFY(picture.loadFromData(payload, "JPG"));
        QFile saved(QStringLiteral("save.jpg"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), payload);
    } else {
        QCOMPARE(payload.size(), size.width() * size.height() * 2);
        picture = QImage(reinterpret_cast<const uchar *>(payload.constData()), size.width(), size.height(),
                         size.width() * 2, QImage::Format_RGB16)
                      .copy();
    }
    QCOMPARE(picture.size(), size);
    // Map above, logo at the bottom left. The picture is taken 10 ms after the move, so where the move
    // needs new tiles the map may still show its light background, or tiles fading in.
    const QRgb top = picture.pixel(size.width() / 2, 5);
    QVERIFY2(qRed(top) > 200 && qRed(top) >= qBlue(top), qPrintable(QString::number(top, 16)));
    const QRgb logo = picture.pixel(60, size.height() - 15);
    QVERIFY2(qBlue(logo) > qRed(logo), qPrintable(QString::number(logo, 16)));
    // The map was moved there first.
    QTRY_COMPARE(mapState().value(QStringLiteral("marker")).toArray().at(1).toDouble(), 120.5094633);
    if (!notice.isEmpty())
        QTRY_COMPARE(area().count(notice), 1);
    QVERIFY(!area().contains(QStringLiteral("拒绝地图图片尺寸")) || !notice.isEmpty());
}

// A link planted as save.jpg is replaced by the picture, its target left as it was.
void TestGpsTab::jpgReplyReplacesALinkNamedSaveJpg()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("PRECIOUS") == 8);
    v.close();
    // An earlier picture may lie there.
    QFile::remove(QStringLiteral("save.jpg"));
    QVERIFY(QFile::link(victim, QStringLiteral("save.jpg")));
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$QRSET,14,N,JPG,160,90*\r\n$QRLOC,3020.1234,N,12030.5678,E*\r\n");
    const QByteArray payload = readReply(*device);
    QVERIFY(QImage::fromData(payload, "JPG").size() == QSize(160, 90));
    const QFileInfo saved(QStringLiteral("save.jpg"));
    QVERIFY(!saved.isSymLink());
    QVERIFY(saved.isFile());
    QFile f(saved.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), payload);
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("PRECIOUS"));
    QVERIFY(folder().filter(QStringLiteral(".pelmora")).isEmpty());
    QVERIFY(!area().contains(QStringLiteral("无法保存文件")));
    QFile::remove(QStringLiteral("save.jpg"));
}

// Where save.jpg cannot be written the device still gets every picture, and the area says so once.
void TestGpsTab::jpgRepliesLeaveAReadOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Root writes into a folder whatever its mode: there it is a read-only file system.
    const bool mounted = ::geteuid() == 0;
    if (mounted) {
        if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a read-only file system: ") +
                             qt_error_string(errno)));
    } else {
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    QDir::setCurrent(dir.path());
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(m_work.path());
        if (mounted)
            ::umount(QFile::encodeName(dir.path()).constData());
        else
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$QRSET,14,N,JPG,160,90*\r\n");
    for (int i = 0; i < 3; ++i) {
        device->write("$QRLOC,3020.1234,N,12030.5678,E*\r\n");
        const QByteArray payload = readReply(*device);
        QCOMPARE(QImage::fromData(payload, "JPG").size(), QSize(160, 90));
    }
    QCOMPARE(area().count(QStringLiteral("无法保存文件：save.jpg")), 1);
    QVERIFY(folder().isEmpty());
}

void TestGpsTab::pushedFiles()
{
    auto device = connectDevice();
    QVERIFY(device);
    QByteArray content("HE$LO*\0\xFF", 8);
    device->write("$QRFLE,8,a.txt*" + content + "$GPGSV,3,1,05*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("05"));
    QFile a(QStringLiteral("a.txt"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), content);
    // A name never leaves the working directory.
    device->write("$QRFLE,5,../b.txt*WORLD");
    QTRY_VERIFY(QFile::exists(QStringLiteral("b.txt")));
    QTRY_COMPARE(QFileInfo(QStringLiteral("b.txt")).size(), qint64(5));
    QVERIFY(!QFile::exists(QStringLiteral("../b.txt")));
    // Names that are no file are refused, and their bytes are not taken for sentences.
    device->write("$QRFLE,11,..*$GPGSV,1,1*$GPGSV,3,1,06*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("06"));
    QVERIFY(area().contains(QStringLiteral("拒绝接收文件")));
}

void TestGpsTab::pushedFilesStayInTheFolder()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("PRECIOUS") == 8);
    v.close();
    QVERIFY(QFile::link(victim, QStringLiteral("link.txt")));
    // What a file made here by the user gets: the umask's bits.
    QFile usual(QStringLiteral("usual.txt"));
    QVERIFY(usual.open(QIODevice::WriteOnly));
    usual.close();

    auto device = connectDevice();
    QVERIFY(device);
    // Hidden names are refused like "..", also behind a folder part.
    device->write("$QRFLE,5,.bashrc*HELLO$QRFLE,5,../.profile*WORLD$GPGSV,3,1,05*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("05"));
    QVERIFY(!QFile::exists(QStringLiteral(".bashrc")) && !QFile::exists(QStringLiteral(".profile")));
    QVERIFY(!QFile::exists(QStringLiteral("../.profile")));
    // The area shows what it is given a moment later.
    QTRY_COMPARE(area().count(QStringLiteral("拒绝接收文件")), 2);

    // A link under the pushed name is replaced by the file, not written through.
    device->write("$QRFLE,4,link.txt*DATA$GPGSV,3,1,06*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("06"));
    const QFileInfo pushed(QStringLiteral("link.txt"));
    QVERIFY(!pushed.isSymLink());
    QVERIFY(pushed.isFile());
    QFile p(pushed.filePath());
    QVERIFY(p.open(QIODevice::ReadOnly));
    QCOMPARE(p.readAll(), QByteArray("DATA"));
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("PRECIOUS"));
    QCOMPARE(pushed.permissions(), QFileInfo(usual).permissions());
    QVERIFY(folder().filter(QStringLiteral(".pelmora")).isEmpty());
    QFile::remove(QStringLiteral("link.txt"));
    QFile::remove(QStringLiteral("usual.txt"));
}

void TestGpsTab::unfinishedPushKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::newRow("bytes stop coming") << false;
    QTest::newRow("device leaves") << true;
}

// A push that does not finish takes nothing from the folder: the file of that name stays as it
// was, and the half-written one is gone.
void TestGpsTab::unfinishedPushKeepsTheOldFile()
{
    QFETCH(bool, disconnect);
    QFile old(QStringLiteral("keep.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("OLD") == 3);
    old.close();
    const QStringList before = folder();
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$QRFLE,10,keep.txt*abc");
    QTRY_VERIFY(area().contains(QStringLiteral("QRFLE")));
    // Until all its bytes are there, the file of that name is left alone.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("OLD"));
    old.close();
    if (disconnect)
        device->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(area().contains(QStringLiteral("文件接收中断")),
                             DeviceProtocol::kFileStallMs + 3000);
    QVERIFY(area().contains(QStringLiteral("keep.txt")));
    QCOMPARE(folder(), before);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("OLD"));
    old.close();
    QFile::remove(QStringLiteral("keep.txt"));
    if (disconnect)
        return;
    // Afterwards sentences are read again.
    device->write("$GPGSV,3,1,09*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("09"));
}

// A refused push whose bytes never come does not swallow what follows for ever.
void TestGpsTab::refusedPushEndsAfterTheStallTime()
{
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$QRFLE,5,..*");
    QTRY_VERIFY(area().contains(QStringLiteral("拒绝接收文件")));
    QTest::qWait(DeviceProtocol::kFileStallMs + 500);
    device->write("$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n");
    QTRY_COMPARE(label("label_gps_location"), QStringLiteral("3D定位"));
}

void TestGpsTab::unreadRepliesAreBounded_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("tcp device") << false;
    QTest::newRow("serial device") << true;
}

// A device that asks for pictures and never reads them: what waits for it stays bounded, and the
// area says so once, not once per dropped picture.
void TestGpsTab::unreadRepliesAreBounded()
{
    QFETCH(bool, serial);
    std::unique_ptr<QTcpSocket> device;
    std::function<void(const QByteArray &)> send;
    std::function<qint64()> unsent;
    if (serial) {
        QVERIFY(openPort());
        send = [this](const QByteArray &b) { QVERIFY(m_board->write(b)); };
        unsent = [this] { return m_tab->portGroup()->port()->bytesToWrite(); };
    } else {
        device = connectDevice();
        QVERIFY(device);
        // The device takes one byte and no more; the rest waits in the system and then in the program.
        device->setReadBufferSize(1);
        const int id = m_tab->server()->clientIDs().value(0);
        send = [&device](const QByteArray &b) { device->write(b); };
        unsent = [this, id] { return m_tab->server()->PendingBytes(id); };
    }
    const qint64 reply = 1024 * 1024 * 2 + 9;
    send("$QRSET,12,N,RGB565,1024,1024*\r\n");
    QTest::qWait(300);
    // More pictures than the bound and every buffer of the system on the way hold.
    send(QByteArray("$QRLOC,3020.1234,N,12030.5678,E*\r\n").repeated(24) + "$GPGSV,3,1,42*00\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(label("label_gps_num_view"), QStringLiteral("42"), 60000);
    QVERIFY2(unsent() <= GpsTab::kMaxUnsentReplyBytes + reply, qPrintable(QString::number(unsent())));
    QVERIFY(unsent() > GpsTab::kMaxUnsentReplyBytes / 2);
    QTRY_COMPARE(area().count(QStringLiteral("设备未取走回复，地图图片已丢弃")), 1);
}

void TestGpsTab::queuedRequestsLeaveWithTheirDevice_data()
{
    QTest::addColumn<QString>("end"); // how the first device goes
    QTest::newRow("device leaves") << "leave";
    QTest::newRow("server stops") << "stop";
    QTest::newRow("port closes") << "close";
}

// Map moves a device asked for take three seconds each; when it goes, they go with it: none of
// them moves the map afterwards, and the next device is served at once. The device goes and the
// next one comes from timers, that is while the tab is waiting between moves.
void TestGpsTab::queuedRequestsLeaveWithTheirDevice()
{
    QFETCH(QString, end);
    const bool serial = end == QLatin1String("close");
    std::unique_ptr<QTcpSocket> first;
    if (serial) {
        QVERIFY(openPort());
    } else {
        first = connectDevice();
        QVERIFY(first);
    }
    // The moves are asked for far from where the next device is.
    const QByteArray moves = QByteArray("$QRPLO,3020.1234,N,12030.5678,E*\r\n").repeated(20);
    const QByteArray fix = "$GPRMC,081530.25,A,4020.1234,N,11630.5678,E,0.5,54.7,010513,,,A*6C\r\n";
    std::unique_ptr<QTcpSocket> next;
    bool gone = false, nextSent = false;
    QElapsedTimer sinceSent;
    qint64 servedAfter = -1;
    QTimer::singleShot(1500, this, [&] {
        auto *link = widget<QPushButton>(serial ? "openCloseButton_gps" : "gps_tcp_server_link");
        if (end == QLatin1String("leave")) {
            first->disconnectFromHost();
        } else {
            link->click();
            link->click();
            gone = true;
        }
    });
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!nextSent && end == QLatin1String("leave"))
            gone = area().contains(QStringLiteral("下线通知"));
        if (!nextSent && gone && serial && m_tab->portGroup()->isOpen()) {
            QVERIFY(m_board->write(fix));
            nextSent = true;
            sinceSent.start();
        } else if (!nextSent && gone && !serial && m_tab->server()->isListening() &&
                   m_tab->server()->clientCount() == 0) {
            next = loopback::connectTo(m_port);
            if (!next)
                return;
            next->write(fix);
            nextSent = true;
            sinceSent.start();
        }
        if (servedAfter < 0 && nextSent && label("label_latitude") == QStringLiteral("40.3353900N"))
            servedAfter = sinceSent.elapsed();
    });
    watch.start(5);
    if (serial)
        QVERIFY(m_board->write(moves));
    else
        first->write(moves);
    QTRY_VERIFY_WITH_TIMEOUT(servedAfter >= 0, 90000);
    qInfo("served %lld ms after its sentence", static_cast<long long>(servedAfter));
    QVERIFY2(servedAfter < 1000, qPrintable(QString::number(servedAfter)));
    QTRY_COMPARE(mapState().value(QStringLiteral("marker")).toArray().at(0).toDouble(), 40.33539);
    // Longer than one request's moves: the marker stays where the next device put it.
    for (int i = 0; i < 14; ++i) {
        QTest::qWait(250);
        QCOMPARE(mapState().value(QStringLiteral("marker")).toArray().at(0).toDouble(), 40.33539);
    }
}

void TestGpsTab::disconnectDropsAHalfSentence()
{
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$GPGSV,3,1,");
    QTest::qWait(200);
    device->disconnectFromHost();
    QTRY_VERIFY(area().contains(QStringLiteral("下线通知")));
    auto again = loopback::connectTo(m_port);
    QVERIFY(again);
    again->write("12*00\r\n$GPGSV,3,1,04*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("04"));
}

void TestGpsTab::failedListenSaysWhy()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
    widget<QComboBox>("gps_com")->setCurrentIndex(1);
    widget<QSpinBox>("gps_tcp_port_s")->setValue(holder.serverPort());
    widget<QPushButton>("gps_tcp_server_link")->click();
    QVERIFY(!m_tab->server()->isListening());
    QCOMPARE(widget<QPushButton>("gps_tcp_server_link")->text(), QStringLiteral("监听"));
    QVERIFY(widget<QComboBox>("gps_com")->isEnabled());
    QTRY_VERIFY(area().contains(QStringLiteral("监听失败,原因:")));
}

QTEST_MAIN(TestGpsTab)
#include "tst_gpstab.moc"

void TestGpsTab::deviceFieldsShowAsText_data()
{
    QTest::addColumn<QString>("sentence");   // %1 is the device's field
    QTest::addColumn<QStringList>("labels"); // the labels that show it
    QTest::newRow("VTG speed") << "$GPVTG,54.7,T,,M,0.5,N,%1,K*" << QStringList{"label_gps_seed_2"};
    QTest::newRow("GGA altitude") << "$GPGGA,081530.25,3020.1234,N,12030.5678,E,1,08,0.9,%1,M,37.0,M,,*"
                                  << QStringList{"label_lgps_high"};
    QTest::newRow("GGA satellites in use")
        << "$GPGGA,081530.25,3020.1234,N,12030.5678,E,1,%1,0.9,56.1,M,,,,*" << QStringList{"label_gps_num"};
    QTest::newRow("GSV satellites in view")
        << "$GPGSV,1,1,%1,12,73,067,33*" << QStringList{"label_gps_num_view"};
    QTest::newRow("RMC north or south") << "$GPRMC,081530.25,A,3020.1234,%1,12030.5678,E,0.5,54.7,010513,,,A*"
                                        << QStringList{"label_latitude", "label_latitude_2"};
    QTest::newRow("RMC east or west") << "$GPRMC,081530.25,A,3020.1234,N,12030.5678,%1,0.5,54.7,010513,,,A*"
                                      << QStringList{"label_longitude", "label_longitude_2"};
}

// A device's field that looks like markup is shown as the characters it holds: nothing is laid out
// as rich text (thousands of nested tables ended the program), nothing it names is opened, and the
// window does not stall over it.
void TestGpsTab::deviceFieldsShowAsText()
{
    QFETCH(QString, sentence);
    QFETCH(QStringList, labels);
    FifoWatch fifo;
    QVERIFY(fifo.isValid());
    const QString field = markupField(fifo.path(), 8000);
    auto device = connectDevice();
    QVERIFY(device);

    StallMeter meter;
    device->write(sentence.arg(field).toUtf8() + "\r\n");
    for (const QString &name : labels)
        QTRY_VERIFY_WITH_TIMEOUT(label(name).contains(field), 10000);
    // Laid out and drawn, as the window would.
    m_tab->grab();
    QTest::qWait(50);
    const qint64 longest = meter.longestMs();
    qInfo("longest stall %lld ms", longest);
    QVERIFY2(longest < 1000 * kSlowdown, qPrintable(QString::number(longest)));
    QVERIFY(!fifo.opened());
    for (int i = 0; i < kGpsLabelCount; ++i)
        QCOMPARE(widget<QLabel>(QLatin1String(GpsTab::labelName(GpsLabel(i))))->textFormat(), Qt::PlainText);
}
