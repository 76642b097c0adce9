// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/mapview.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "mapstate.h"

// The map page against a local tile server whose tiles are solid colours.
class TestMapView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void cutsAroundTheCentre_data();
    void cutsAroundTheCentre();
    void callsMoveZoomAndSwitchTheMap();
    void snapshotShowsTilesAndLogo();
    void callsWaitingForABusyPageMerge_data();
    void callsWaitingForABusyPageMerge();
    void floodOfFixesStaysBoundedAndEndsCurrent();
    void zoomThenMapTypeLeavesNoPageError_data();
    void zoomThenMapTypeLeavesNoPageError();
    void tilesThatFailAreSaidOnce_data();
    void tilesThatFailAreSaidOnce();

private:
    QJsonObject state();
    // A script's result in the page, as JSON.
    QJsonValue pageValue(const QString &script);
    // Keeps the page running a script for this long, so that the calls made meanwhile wait.
    void holdPage(int ms);
    // The share of the snapshot's pixels (logo corner left out) close to the colour.
    static double shareOf(const QImage &image, QRgb colour);

    QProcess m_tiles;
    QWebEngineView *m_view = nullptr;
    MapView *m_map = nullptr;
};

void TestMapView::initTestCase()
{
    m_tiles.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_TEST_SOURCE_DIR "/tileserver.py")});
    QVERIFY(m_tiles.waitForReadyRead(10000));
    const QByteArray port = m_tiles.readLine().trimmed();
    QVERIFY(!port.isEmpty());
    const QByteArray base = "http://127.0.0.1:" + port;
    qputenv("PELMORA_MAP_TILE_URL", base + "/normal/{z}/{x}/{y}.png");
    qputenv("PELMORA_MAP_HYBRID_TILE_URL", base + "/hybrid/{z}/{y}/{x}");
    qputenv("PELMORA_MAP_HYBRID_LABEL_URL", base + "/labels/{z}/{y}/{x}");

    MapView::prepareEngine();
    m_view = new QWebEngineView;
    m_view->resize(500, 400);
    m_view->show();
    m_map = new MapView(m_view);
    QSignalSpy loaded(m_map, &MapView::loaded);
    // Calls made before the page is there run once it is.
    m_map->run(QStringLiteral("my_setzoom(7);"));
    m_map->load();
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("zoom")).toInt(), 7, 10000);
}

void TestMapView::cleanupTestCase()
{
    delete m_view;
    m_tiles.closeWriteChannel(); // the server ends with its input
    if (!m_tiles.waitForFinished(3000))
        m_tiles.kill();
    m_tiles.waitForFinished();
}

QJsonObject TestMapView::state()
{
    return mapStateOf(m_view);
}

QJsonValue TestMapView::pageValue(const QString &script)
{
    QString json;
    bool done = false;
    m_view->page()->runJavaScript(script, [&](const QVariant &v) {
        json = v.toString();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QJsonValue();
    return QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
}

void TestMapView::holdPage(int ms)
{
    QTRY_VERIFY(!m_map->isBusy() && m_map->pendingCalls() == 0);
    m_map->run(QStringLiteral("var until = Date.now() + %1; while (Date.now() < until) {}").arg(ms));
    // It went out at once, as any call to an idle page.
    QVERIFY(m_map->isBusy());
    QCOMPARE(m_map->pendingCalls(), 0);
}

double TestMapView::shareOf(const QImage &image, QRgb colour)
{
    int near = 0, all = 0;
    for (int y = 0; y < image.height() - 30; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            ++all;
            if (qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 &&
                qAbs(qBlue(p) - qBlue(colour)) < 40)
                ++near;
        }
    }
    return all ? double(near) / all : 0;
}

void TestMapView::cutsAroundTheCentre_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("cut");
    QTest::addColumn<QPoint>("origin"); // where the cut's top-left lies on the page
    QTest::newRow("320x240 of 500x400") << QSize(500, 400) << QSize(320, 240) << QPoint(89, 79);
    QTest::newRow("odd difference") << QSize(501, 401) << QSize(320, 240) << QPoint(89, 79);
    QTest::newRow("larger than the page") << QSize(100, 80) << QSize(150, 100) << QPoint(-26, -11);
}

void TestMapView::cutsAroundTheCentre()
{
    QFETCH(QSize, page);
    QFETCH(QSize, cut);
    QFETCH(QPoint, origin);
    // Every page pixel tells where it is.
    QImage picture(page, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    QImage logo(108, 30, QImage::Format_ARGB32_Premultiplied);
    logo.fill(qRgb(1, 2, 3));
    const QImage out = MapView::cut(picture, cut.width(), cut.height(), logo);
    QCOMPARE(out.size(), cut);
    for (const QPoint &p :
         {QPoint(0, 0), QPoint(cut.width() - 1, 0), QPoint(cut.width() / 2, cut.height() / 2),
          QPoint(cut.width() - 1, cut.height() - 31)}) {
        const QPoint onPage = p + origin;
        const QRgb expected = QRect(QPoint(), page).contains(onPage) ? picture.pixel(onPage) : 0u;
        QCOMPARE(out.pixel(p), expected);
    }
    // The logo sits at the bottom left.
    QCOMPARE(out.pixel(0, cut.height() - 30), qRgb(1, 2, 3));
    QCOMPARE(out.pixel(107, cut.height() - 1), qRgb(1, 2, 3));
    if (cut.width() > 108)
        QVERIFY(out.pixel(108, cut.height() - 1) != qRgb(1, 2, 3));
}

void TestMapView::callsMoveZoomAndSwitchTheMap()
{
    m_map->run(QStringLiteral("fixed_position(120.5094633,30.3353900);"));
    QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("marker")).isNull(), 5000);
    QJsonObject s = state();
    QCOMPARE(s.value(QStringLiteral("marker")).toArray().at(0).toDouble(), 30.33539);
    QCOMPARE(s.value(QStringLiteral("marker")).toArray().at(1).toDouble(), 120.5094633);
    QCOMPARE(s.value(QStringLiteral("zoom")).toInt(), 7); // the zoom the map had
    QVERIFY(qAbs(s.value(QStringLiteral("center")).toArray().at(0).toDouble() - 30.33539) < 1e-6);

    // Near the equator and the prime meridian too.
    m_map->run(QStringLiteral("fixed_position(-0.5,4.3470466);"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("marker")).toArray().at(0).toDouble(), 4.3470466,
                              5000);

    m_map->run(QStringLiteral("my_setzoom(15);"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("zoom")).toInt(), 15, 5000);

    m_map->run(QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("type")).toString(), QStringLiteral("hybrid"),
                              5000);
    s = state();
    QVERIFY(s.value(QStringLiteral("marker")).isNull()); // until the next position
    QCOMPARE(s.value(QStringLiteral("zoom")).toInt(), 15);
    m_map->run(QStringLiteral("fixed_position(120.5094633,30.3353900);"));
    QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("marker")).isNull(), 5000);
    m_map->run(QStringLiteral("my_setMapType(BMAP_NORMAL_MAP);"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("type")).toString(), QStringLiteral("normal"),
                              5000);
}

void TestMapView::snapshotShowsTilesAndLogo()
{
    m_map->run(QStringLiteral("my_setMapType(BMAP_NORMAL_MAP); fixed_position(116.4035,39.915);"));
    // The normal map's tiles are red, the hybrid map's green.
    QTRY_VERIFY_WITH_TIMEOUT(shareOf(m_map->snapshot(320, 240), qRgb(255, 0, 0)) > 0.8, 15000);
    const QImage shot = m_map->snapshot(320, 240);
    QCOMPARE(shot.size(), QSize(320, 240));
    const QImage logo(QStringLiteral(":/logo.png"));
    QCOMPARE(logo.size(), QSize(108, 30));
    // An opaque pixel of the logo shows as it is.
    QCOMPARE(shot.pixel(50, 240 - 15),
             logo.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(50, 15));

    m_map->run(QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);"));
    QTRY_VERIFY_WITH_TIMEOUT(shareOf(m_map->snapshot(320, 240), qRgb(0, 160, 0)) > 0.8, 15000);
}

void TestMapView::callsWaitingForABusyPageMerge_data()
{
    // Calls made while the page is busy, one a line: "move lon,lat", "zoom z", "type N|S",
    // "add lat,lon", "clear"; then what waits, and what the page shows once it has taken them.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("trail"); // the page's whole trail, as JSON
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("marker"); // [lat,lon], or null

    QTest::newRow("points gather, the newest move wins")
        << QStringList{"add 1,2", "move 10,20", "add 3,4", "move 11,21", "add 5,6", "move 12,22"} << 2 << 3
        << "[[1,2],[3,4],[5,6]]"
        << "normal" << 9 << "[22,12]";
    QTest::newRow("a clear after points supersedes them")
        << QStringList{"add 1,2", "add 3,4", "clear"} << 1 << 0 << "[]"
        << "normal" << 9 << "null";
    QTest::newRow("points after a clear stay")
        << QStringList{"add 1,2", "clear", "add 3,4", "add 5,6"} << 2 << 2 << "[[3,4],[5,6]]"
        << "normal" << 9 << "null";
    QTest::newRow("a zoom then a map type")
        << QStringList{"zoom 12", "type S", "zoom 14", "type N", "zoom 11", "type S"} << 2 << 0 << "[]"
        << "hybrid" << 11 << "null";
    QTest::newRow("a type drops the marker until the next move")
        << QStringList{"move 10,20", "type S", "move 11,21"} << 2 << 0 << "[]"
        << "hybrid" << 9 << "[21,11]";
    QTest::newRow("a move before a type is dropped with the marker")
        << QStringList{"type S", "move 11,21", "type N"} << 2 << 0 << "[]"
        << "normal" << 9 << "null";
}

// While one call runs in the page the later ones wait, merged; the page ends as if it had taken
// them all one by one.
void TestMapView::callsWaitingForABusyPageMerge()
{
    QFETCH(QStringList, calls);
    QFETCH(int, waiting);
    QFETCH(int, points);
    QFETCH(QString, trail);
    QFETCH(QString, type);
    QFETCH(int, zoom);
    QFETCH(QString, marker);
    // A known start: normal map at zoom 9, no marker, no trail.
    m_map->run(QStringLiteral("gpszoom = 9; my_setMapType(BMAP_NORMAL_MAP); gpsTrackClear();"));
    holdPage(300);
    if (QTest::currentTestFailed())
        return;
    for (const QString &call : calls) {
        const QString verb = call.section(QLatin1Char(' '), 0, 0);
        const QString arg = call.section(QLatin1Char(' '), 1);
        const QString a = arg.section(QLatin1Char(','), 0, 0), b = arg.section(QLatin1Char(','), 1);
        if (verb == QLatin1String("move"))
            m_map->moveTo(a, b);
        else if (verb == QLatin1String("zoom"))
            m_map->setZoom(arg.toInt());
        else if (verb == QLatin1String("type"))
            m_map->setMapType(arg == QLatin1String("S") ? GpsMapType::Hybrid : GpsMapType::Normal);
        else if (verb == QLatin1String("add"))
            m_map->addTrackPoint(a, b);
        else if (verb == QLatin1String("clear"))
            m_map->clearTrack();
        else
            QFAIL(qPrintable(call));
    }
    QCOMPARE(m_map->pendingCalls(), waiting);
    QCOMPARE(m_map->pendingPoints(), points);
    QTRY_VERIFY_WITH_TIMEOUT(!m_map->isBusy() && m_map->pendingCalls() == 0, 5000);
    QCOMPARE(pageValue(QStringLiteral("JSON.stringify(gpsTrack)")),
             QJsonDocument::fromJson(trail.toUtf8()).array());
    const QJsonObject s = state();
    QCOMPARE(s.value(QStringLiteral("type")).toString(), type);
    QCOMPARE(s.value(QStringLiteral("zoom")).toInt(), zoom);
    QCOMPARE(s.value(QStringLiteral("marker")),
             QJsonDocument::fromJson("[" + marker.toUtf8() + "]").array().at(0));
    QCOMPARE(s.value(QStringLiteral("trailPoints")).toInt(), trail.count(QLatin1Char('[')) - 1);
}

// A device sending fixes at full speed: each a marker move and a trail point. What waits for the
// page stays a few calls, and the page shows the last fix and the newest points soon after.
void TestMapView::floodOfFixesStaysBoundedAndEndsCurrent()
{
    const int fixes = 200000;
    const auto lat = [](int i) { return QString::number(10 + i / 1e5, 'f', 7); };
    const auto lon = [](int i) { return QString::number(100 + (i % 1000) / 1e4, 'f', 7); };
    m_map->clearTrack();
    int mostCalls = 0, mostPoints = 0;
    QElapsedTimer feeding;
    feeding.start();
    for (int i = 0; i < fixes; ++i) {
        m_map->moveTo(lon(i), lat(i));
        m_map->addTrackPoint(lat(i), lon(i));
        mostCalls = qMax(mostCalls, m_map->pendingCalls());
        mostPoints = qMax(mostPoints, m_map->pendingPoints());
        // As a socket's reads come, with the event loop between them.
        if (i % 500 == 499)
            QCoreApplication::processEvents();
    }
    const qint64 fed = feeding.elapsed();
    QElapsedTimer after;
    after.start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_map->isBusy() && m_map->pendingCalls() == 0, 10000);
    const QJsonObject s = state();
    const qint64 current = after.elapsed();
    qInfo("%d fixes fed in %lld ms; at most %d calls and %d points waited; page current %lld ms after", fixes,
          static_cast<long long>(fed), mostCalls, mostPoints, static_cast<long long>(current));
    QVERIFY2(mostCalls <= 3, qPrintable(QString::number(mostCalls)));
    QVERIFY(mostPoints <= MapView::kTrailPoints);
    QCOMPARE(s.value(QStringLiteral("marker")).toArray().at(0).toDouble(), lat(fixes - 1).toDouble());
    QCOMPARE(s.value(QStringLiteral("marker")).toArray().at(1).toDouble(), lon(fixes - 1).toDouble());
    QCOMPARE(s.value(QStringLiteral("trailPoints")).toInt(), MapView::kTrailPoints);
    // The newest points in order, the oldest gone.
    const int first = fixes - MapView::kTrailPoints;
    QCOMPARE(pageValue(QStringLiteral("gpsTrack.length")).toInt(), MapView::kTrailPoints);
    QCOMPARE(pageValue(QStringLiteral("gpsTrack.findIndex(function (p, k) {"
                                      "  var i = k + %1;"
                                      "  return Math.abs(p[0] - (10 + i / 1e5)) > 1e-9 ||"
                                      "         Math.abs(p[1] - (100 + (i % 1000) / 1e4)) > 1e-9; })")
                           .arg(first)),
             QJsonValue(-1));
    // Loose: within about a second once the flood ends.
    QVERIFY2(current < 3000, qPrintable(QString::number(current)));
}

void TestMapView::zoomThenMapTypeLeavesNoPageError_data()
{
    // The map type comes this long after the zoom: at once (as a device's QRSET brings them), while
    // the zoom is drawn, and after it.
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<int>("zoom");
    QTest::newRow("at once, in") << 0 << 11;
    QTest::newRow("at once, out") << 0 << 7;
    QTest::newRow("during the zoom") << 60 << 12;
    QTest::newRow("late in the zoom") << 180 << 10;
    QTest::newRow("after the zoom") << 600 << 11;
}

// A zoom the map draws as a movement, and a map type while it moves: the page ends at the zoom and
// the type asked for, the marker gone until the next position, and nothing thrown on the way.
void TestMapView::zoomThenMapTypeLeavesNoPageError()
{
    QFETCH(int, afterMs);
    QFETCH(int, zoom);
    // A known start, the marker in the middle at zoom 9, every movement over.
    m_map->run(QStringLiteral("gpszoom = 9; my_setMapType(BMAP_NORMAL_MAP); fixed_position(120.5,30.3);"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_map->isBusy() && m_map->pendingCalls() == 0, 5000);
    QTest::qWait(500);
    const QStringList before = pageErrorsOf(m_view);
    QCOMPARE(state().value(QStringLiteral("zoom")).toInt(), 9);

    m_map->setZoom(zoom);
    if (afterMs > 0)
        QTest::qWait(afterMs);
    m_map->setMapType(GpsMapType::Hybrid);
    QTRY_VERIFY_WITH_TIMEOUT(!m_map->isBusy() && m_map->pendingCalls() == 0, 5000);
    // Past the end of any movement the zoom started.
    QTest::qWait(600);
    QVERIFY2(pageErrorsOf(m_view) == before, qPrintable(pageErrorsOf(m_view).mid(before.size()).join("; ")));
    const QJsonObject s = state();
    QCOMPARE(s.value(QStringLiteral("type")).toString(), QStringLiteral("hybrid"));
    QCOMPARE(s.value(QStringLiteral("zoom")).toInt(), zoom);
    QVERIFY(s.value(QStringLiteral("marker")).isNull());
    const QJsonArray centre = s.value(QStringLiteral("center")).toArray();
    QVERIFY2(qAbs(centre.at(0).toDouble() - 30.3) < 1e-6 && qAbs(centre.at(1).toDouble() - 120.5) < 1e-6,
             qPrintable(QJsonDocument(centre).toJson(QJsonDocument::Compact)));
    QVERIFY(s.value(QStringLiteral("trailOnMap")).toBool());
    // And the next position shows on the new map.
    m_map->moveTo(QStringLiteral("120.6"), QStringLiteral("30.4"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("marker")).toArray().at(0).toDouble(), 30.4, 5000);
    QTest::qWait(400);
    QVERIFY2(pageErrorsOf(m_view) == before, qPrintable(pageErrorsOf(m_view).mid(before.size()).join("; ")));
}

void TestMapView::tilesThatFailAreSaidOnce_data()
{
    QTest::addColumn<QString>("tiles"); // "" for the working server of the other tests
    QTest::addColumn<bool>("notice");
    QTest::newRow("tiles come") << QString() << false;
    QTest::newRow("no server at the address")
        << QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png") << true;
    QTest::newRow("wrong path on the server") << QStringLiteral("%2/nothing/{z}/{x}/{y}.png") << true;
}

// A map without tiles says so once, over the map; the marker and the trail go on as ever. Where
// the tiles come, nothing is said.
void TestMapView::tilesThatFailAreSaidOnce()
{
    QFETCH(QString, tiles);
    QFETCH(bool, notice);
    const QByteArray working = qgetenv("PELMORA_MAP_TILE_URL");
    const auto restore = qScopeGuard([&] { qputenv("PELMORA_MAP_TILE_URL", working); });
    if (!tiles.isEmpty()) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        const QString server = QString::fromLatin1(working).section(QLatin1Char('/'), 0, 2);
        qputenv("PELMORA_MAP_TILE_URL", tiles.arg(closed).arg(server).toUtf8());
    }
    QWebEngineView view;
    view.resize(400, 300);
    view.show();
    MapView map(&view);
    QSignalSpy loaded(&map, &MapView::loaded);
    map.load();
    QVERIFY(loaded.wait(30000));
    map.moveTo(QStringLiteral("120.5094633"), QStringLiteral("30.3353900"));
    map.addTrackPoint(QStringLiteral("30.3353900"), QStringLiteral("120.5094633"));
    map.addTrackPoint(QStringLiteral("30.4"), QStringLiteral("120.6"));
    QTRY_COMPARE_WITH_TIMEOUT(mapStateOf(&view).value(QStringLiteral("trailPoints")).toInt(), 2, 10000);
    QCOMPARE(mapStateOf(&view).value(QStringLiteral("marker")).toArray().at(1).toDouble(), 120.5094633);
    // The tiles of the first view, and of a move elsewhere, have all been asked for by then.
    map.setZoom(15);
    const QString said = QCoreApplication::translate(
        "MapView", "地图图块无法加载（无网络或图块地址有误）。位置、标记和轨迹照常更新。点击关闭。");
    const auto shown = [&] { return mapStateOf(&view).value(QStringLiteral("tileNotice")).toString(); };
    if (notice) {
        QTRY_COMPARE_WITH_TIMEOUT(shown(), said, 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(
            pageString(&view,
                       QStringLiteral("String(document.querySelectorAll('.leaflet-tile-loaded').length)"))
                    .toInt() > 0,
            10000);
        QTest::qWait(500);
        QVERIFY(mapStateOf(&view).value(QStringLiteral("tileNotice")).isNull());
        return;
    }
    QTRY_COMPARE(mapStateOf(&view).value(QStringLiteral("zoom")).toInt(), 15);
    const auto notices = [&] {
        return pageString(&view, QStringLiteral("String(document.querySelectorAll('#tileNotice').length)"));
    };
    QCOMPARE(notices(), QStringLiteral("1"));
    // Put away with a click, it stays away while more tiles fail.
    pageString(&view, QStringLiteral("document.getElementById('tileNotice').click(); ''"));
    QTRY_VERIFY(mapStateOf(&view).value(QStringLiteral("tileNotice")).isNull());
    map.setZoom(9);
    QTRY_COMPARE(mapStateOf(&view).value(QStringLiteral("zoom")).toInt(), 9);
    QTest::qWait(500);
    QCOMPARE(notices(), QStringLiteral("0"));
    QVERIFY(pageErrorsOf(&view).isEmpty());
}

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
