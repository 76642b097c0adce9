// SPDX-License-Identifier: GPL-3.0-or-later
#include "../net/loopback.h"
#include "app/mainwindow.h"
#include "common/mytcpserver.h"
#include "scripteddialogs.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <unistd.h>

namespace {

bool engineLibrariesLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// The engine's processes that this one has started (it runs its pages in processes of its own).
int engineProcesses()
{
    int n = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(e));
        if (e.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const bool ours = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toInt() == int(::getpid());
        if (ours && line.contains("(QtWebEngineProc"))
            ++n;
    }
    return n;
}

QWidget *webView(QWidget &w)
{
    return w.findChild<QWidget *>(QStringLiteral("webView_gps"));
}

} // namespace

// The web engine (its libraries, its processes) starts only when the map is needed. This test links
// no engine of its own, so what is loaded is what the program loaded. Its slots run in order: the
// first needs a process where the engine has never started.
class TestMapOnDemand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void notStartedWhileOtherTabsAreUsed();
    void startedByShowingTheTab();
    void startedByOpeningASourceAndServesTheDevice();
    void cleanupTestCase();

private:
    QProcess m_tiles;
    ScriptedDialogs m_dialogs;
};

void TestMapOnDemand::initTestCase()
{
    m_tiles.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_TEST_SOURCE_DIR "/tileserver.py")});
    QVERIFY(m_tiles.waitForReadyRead(10000));
    const QByteArray base = "http://127.0.0.1:" + m_tiles.readLine().trimmed();
    qputenv("PELMORA_MAP_TILE_URL", base + "/normal/{z}/{x}/{y}.png");
}

void TestMapOnDemand::cleanupTestCase()
{
    m_tiles.closeWriteChannel(); // the server ends with its input
    if (!m_tiles.waitForFinished(3000))
        m_tiles.kill();
    m_tiles.waitForFinished();
}

void TestMapOnDemand::notStartedWhileOtherTabsAreUsed()
{
    MainWindow w;
    w.show();
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"));
    QVERIFY(tabs);
    for (int i : {1, 2, 4, 0}) {
        QVERIFY(!tabs->widget(i)->isAncestorOf(w.gpsTab()));
        tabs->setCurrentIndex(i);
        QTest::qWait(300);
    }
    QVERIFY(!w.gpsTab()->map()->isStarted());
    QVERIFY(!webView(w));
    QVERIFY(!engineLibrariesLoaded());
    QCOMPARE(engineProcesses(), 0);
}

void TestMapOnDemand::startedByShowingTheTab()
{
    MainWindow w;
    w.show();
    QTest::qWait(200);
    QVERIFY(!w.gpsTab()->map()->isStarted());
    w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"))->setCurrentWidget(w.gpsTab()->parentWidget());
    QTRY_VERIFY_WITH_TIMEOUT(w.gpsTab()->map()->isLoaded(), 30000);
    QVERIFY(webView(w));
    QVERIFY(webView(w)->isVisible());
    // The view fills the map's place.
    QCOMPARE(webView(w)->size(), w.findChild<QWidget *>(QStringLiteral("gps_mapPlace"))->size());
    QVERIFY(engineLibrariesLoaded());
    QVERIFY(engineProcesses() > 0);
}

void TestMapOnDemand::startedByOpeningASourceAndServesTheDevice()
{
    MainWindow w;
    w.show();
    GpsTab *tab = w.gpsTab();
    QVERIFY(!tab->map()->isStarted());
    const quint16 port = loopback::freeTcpPort();
    tab->findChild<QComboBox *>(QStringLiteral("gps_com"))->setCurrentIndex(1);
    tab->findChild<QSpinBox *>(QStringLiteral("gps_tcp_port_s"))->setValue(port);
    tab->findChild<QPushButton *>(QStringLiteral("gps_tcp_server_link"))->click();
    QVERIFY(tab->server()->isListening());
    QVERIFY(tab->map()->isStarted());
    QVERIFY(!tab->isVisible());

    // A device asks for a picture of the map before anyone has looked at it.
    auto device = loopback::connectTo(port);
    QVERIFY(device);
    QTRY_VERIFY_WITH_TIMEOUT(tab->map()->isLoaded(), 30000);
    device->write("$QRLOC,3020.1234,N,12030.5678,E*\r\n");
    QByteArray got;
    const int whole = 7 + 320 * 240 * 2 + 2; // head, RGB565 picture, tail
    QTRY_VERIFY_WITH_TIMEOUT((got += device->readAll()).size() >= whole, 10000);
    QCOMPARE(got.size(), whole);
    QVERIFY(got.startsWith(QByteArray("$\x02\xFD", 3)));
    QVERIFY(got.endsWith(QByteArray("\xFD\x02", 2)));
}

QTEST_MAIN(TestMapOnDemand)
#include "tst_mapondemand.moc"
