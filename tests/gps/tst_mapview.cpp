// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/mapview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

private:
    QJsonObject state();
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

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
