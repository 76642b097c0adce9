// SPDX-License-Identifier: GPL-3.0-or-later
// The map's trail: 10 000 points, then ten fixes a second as a receiver sends them (a marker move and
// a trail point each). Reports the page's CPU (the web engine's processes, from /proc) and the marker's
// latency (the call sent to the page answering with the marker there), beside the same run without
// the trail. Run under xvfb-run: bench_trail [seconds] (10 unless given). Tiles from a closed local port.
#include "../support/offlinemap.h"
#include "tools/gps/mapview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// CPU seconds of every process below this one (the web engine's zygote, renderer and GPU processes).
double childrenCpuSeconds()
{
    // /proc stat times are in clock ticks; dividing by this rate turns them into seconds.
    const long tick = sysconf(_SC_CLK_TCK);
    QHash<qint64, qint64> parent;
    QHash<qint64, double> cpu;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // Fields are split after the last ')' because the command name in parentheses may contain
        // spaces. Here fields[1] is the parent pid and fields[11] and fields[12] are user and
        // system time, so at least 14 fields are required.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13) {
            parent.insert(pid.toLongLong(), fields[1].toLongLong());
            cpu.insert(pid.toLongLong(),
                       double(fields[11].toLongLong() + fields[12].toLongLong()) / double(tick));
        }
    }
    const qint64 self = getpid();
    double total = 0;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        // The walk starts at the parent, so this process's own time is left out and only its
        // descendants count. A direct child matches at once. The walk stops after 8 levels or at
        // pid 1.
        qint64 up = it.value();
        for (int depth = 0; depth < 8 && up > 1 && up != self; ++depth)
            up = parent.value(up, 0);
        if (up == self)
            total += cpu.value(it.key());
    }
    return total;
}

// Blocks in a nested event loop until the page's callback runs. The callback writes to locals
// captured by reference, so it must fire before this function returns.
QVariant evaluate(QWebEngineView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return result;
}

struct Run
{
    double cpuPercent = 0;
    qint64 medianUs = 0, worstUs = 0;
};

// start offsets the positions, so a second run never repeats the first run's coordinates.
Run tenFixesASecond(QWebEngineView *view, int seconds, bool trail, int start)
{
    QVector<qint64> latencies;
    const double cpu0 = childrenCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < seconds * 10; ++i) {
        // Each fix moves 1e-5 degrees. With start 1000 and i 0, the fix is lat 45.01 and lon
        // 170.01.
        const double lat = 45 + (start + i) * 1e-5, lon = 170 + (start + i) * 1e-5;
        QString script = QStringLiteral("fixed_position(%1,%2);").arg(lon, 0, 'f', 7).arg(lat, 0, 'f', 7);
        if (trail)
            script += QStringLiteral("gpsTrackAdd(%1,%2);").arg(lat, 0, 'f', 7).arg(lon, 0, 'f', 7);
        QElapsedTimer t;
        t.start();
        // The latency covers the whole call, from sending the script to receiving the marker
        // position it returns.
        const QString marker =
            evaluate(view, script + QStringLiteral("JSON.stringify(marker.getLatLng())")).toString();
        latencies << t.nsecsElapsed() / 1000;
        if (qAbs(QJsonDocument::fromJson(marker.toUtf8()).object().value(QStringLiteral("lat")).toDouble() -
                 lat) > 1e-6)
            std::fprintf(stderr, "marker not moved: %s\n", qPrintable(marker));
        // Fix i is due at (i + 1) × 100 ms from the run's start. The wait sleeps only for the time
        // left, so slow calls do not shift the schedule.
        const qint64 due = (i + 1) * 100;
        while (wall.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(due - wall.elapsed()));
    }
    Run r;
    // Child CPU seconds over wall seconds. For example, 1.5 s of CPU over 10 s of wall time gives
    // 15 %.
    r.cpuPercent = 100 * (childrenCpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
    std::sort(latencies.begin(), latencies.end());
    // With an even count this takes the upper middle, for example index 50 of 100. seconds is at
    // least 1, so there are always at least ten latencies.
    r.medianUs = latencies[latencies.size() / 2];
    r.worstUs = latencies.last();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Tile requests and engine setup are both arranged before the QApplication is constructed.
    keepMapTilesLocal();
    MapView::prepareEngine();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    QWidget place;
    place.resize(585, 395);
    MapView map(&place);
    place.show();
    map.start();
    QElapsedTimer waited;
    waited.start();
    // Waits up to 60 s for the page to load.
    while (!map.isLoaded() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto *view = place.findChild<QWebEngineView *>();
    if (!map.isLoaded() || !view) {
        std::fprintf(stderr, "the map page did not load\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    // Seeds 10 000 trail points running from (44, 169) in steps of 1e-4, and times the call until
    // the page answers.
    evaluate(view, QStringLiteral(
                       "var p = []; for (var i = 0; i < 10000; ++i) p.push([44 + i * 1e-4, 169 + i * 1e-4]);"
                       "gpsTrackSet(p); gpsTrack.length"));
    std::printf("10000 points drawn in %lld ms\n", static_cast<long long>(t.elapsed()));
    // The marker-only run goes first, with start 0. The run with the trail follows, with start
    // 1000.
    const Run without = tenFixesASecond(view, seconds, false, 0);
    const Run with = tenFixesASecond(view, seconds, true, 1000);
    std::printf("10 fixes/s for %d s, marker only:       page CPU %.1f %%, marker latency median %.2f ms, "
                "worst %.2f ms\n",
                seconds, without.cpuPercent, without.medianUs / 1000.0, without.worstUs / 1000.0);
    std::printf("10 fixes/s for %d s, with the trail:     page CPU %.1f %%, marker latency median %.2f ms, "
                "worst %.2f ms (trail %s points)\n",
                seconds, with.cpuPercent, with.medianUs / 1000.0, with.worstUs / 1000.0,
                qPrintable(evaluate(view, QStringLiteral("String(gpsTrack.length)")).toString()));
    return 0;
}
