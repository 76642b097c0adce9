// SPDX-License-Identifier: GPL-3.0-or-later
// A device on the GPS tab's TCP server sending valid RMC sentences as fast as the tab reads them, each
// a fix at a new place: the marker moves and the trail grows with every one. Reports the memory of the
// program and its web engine's processes (PSS, from /proc/*/smaps_rollup) before, at the peak, when the
// tab has read the last fix and five seconds later, and how long after the last fix the page's marker
// is there. Run under xvfb-run: bench_mapflood [fixes] (200000 unless given). Tiles from a closed local
// port.
#include "../support/offlinemap.h"
#include "bench/support/gpslisten.h"
#include "common/mytcpserver.h"
#include "serial/portlists.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

// PSS in kB of this process and every process below it (the web engine's zygote, renderer, GPU).
qint64 familyPssKb()
{
    QHash<qint64, qint64> parent;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parent.insert(pid.toLongLong(), fields[1].toLongLong());
    }
    const qint64 self = getpid();
    qint64 total = 0;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        qint64 up = it.key();
        for (int depth = 0; depth < 8 && up > 1 && up != self; ++depth)
            up = parent.value(up, 0);
        if (up != self)
            continue;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(it.key()));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return total;
}

// Fix i: a latitude that is new with every fix, in the RMC's ddmm.mmmm, and as decimal degrees.
QByteArray rmc(int i)
{
    const double minutes = (i % 600000) / 10000.0;
    return QStringLiteral("$GPRMC,081530.25,A,30%1,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n")
        .arg(minutes, 7, 'f', 4, QLatin1Char('0'))
        .toLatin1();
}

double latitudeOf(int i)
{
    return 30 + (i % 600000) / 10000.0 / 60;
}

void runDevice(quint16 port, int fixes, std::atomic<bool> &done)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        QByteArray chunk;
        for (int i = 0; i < fixes; ++i) {
            chunk += rmc(i);
            if (chunk.size() > 60000 || i == fixes - 1) {
                for (qint64 at = 0; at < chunk.size();) {
                    const ssize_t n = ::send(fd, chunk.constData() + at, size_t(chunk.size() - at), 0);
                    if (n <= 0)
                        break;
                    at += n;
                }
                chunk.clear();
            }
        }
    }
    done = true;
    // Stays connected until the end, as a device that has merely gone quiet.
    while (done.load())
        ::usleep(10000);
    ::close(fd);
}

QJsonObject pageState(QWebEngineView *view)
{
    QString json;
    bool answered = false;
    view->page()->runJavaScript(QStringLiteral("mapState()"), [&](const QVariant &v) {
        json = v.toString();
        answered = true;
    });
    while (!answered)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    keepMapTilesLocal();
    QApplication app(argc, argv);
    const int fixes = argc > 1 ? qMax(1, atoi(argv[1])) : 200000;

    PortLists lists;
    GpsTab tab(&lists);
    tab.resize(840, 595);
    tab.show();
    QElapsedTimer wait;
    wait.start();
    while (!tab.map()->isLoaded() && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    auto *view = tab.findChild<QWebEngineView *>(QStringLiteral("webView_gps"));
    if (!view || !tab.map()->isLoaded()) {
        std::fprintf(stderr, "the map did not load\n");
        return 1;
    }
    const quint16 port = listenOnAFreePort(tab);
    if (port == 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    spin(2000);
    const qint64 before = familyPssKb();

    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, familyPssKb()); });
    sampler.start(500);
    std::atomic<bool> sent{false};
    QElapsedTimer clock;
    clock.start();
    std::thread device(runDevice, port, fixes, std::ref(sent));
    const double last = latitudeOf(fixes - 1);
    const auto lastRead = [&] {
        return !tab.track().isEmpty() && std::abs(tab.track().fixes().back().latitude - last) < 1e-7;
    };
    while (!lastRead() && clock.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 readMs = clock.elapsed();
    const qint64 atEnd = familyPssKb();
    peak = qMax(peak, atEnd);
    QElapsedTimer after;
    after.start();
    qint64 currentMs = -1;
    while (after.elapsed() < 120000) {
        const QJsonArray marker = pageState(view).value(QStringLiteral("marker")).toArray();
        if (!marker.isEmpty() && std::abs(marker.at(0).toDouble() - last) < 1e-6) {
            currentMs = after.elapsed();
            break;
        }
        spin(5);
    }
    spin(5000);
    sampler.stop();
    const qint64 later = familyPssKb();
    sent = false;
    device.join();
    std::printf("%d fixes read in %lld ms (%.0f a second); page marker at the last fix %lld ms after it was "
                "read; PSS of the program and its web engine: before %lld kB, peak %lld kB, at the last fix "
                "%lld kB, 5 s later %lld kB\n",
                fixes, static_cast<long long>(readMs), fixes * 1000.0 / qMax<qint64>(1, readMs),
                static_cast<long long>(currentMs), static_cast<long long>(before),
                static_cast<long long>(peak), static_cast<long long>(atEnd), static_cast<long long>(later));
    return currentMs >= 0 ? 0 : 1;
}
