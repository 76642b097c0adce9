// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program under the X server of $DISPLAY and, beside it, a plain Qt serial terminal,
// and reports for each: the time from exec to its first top-level window being mapped, resident
// memory and PSS of the whole process tree after 5 s of idling, and the CPU it used over the idle
// time that follows; the program once more with its GPS tab shown from the start (so with the map);
// and the ratios against the terminal from the same run. Runs alternate between the candidates.
//
// Run under xvfb-run (no window manager, so nothing else maps windows):
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_startup [--runs N] [--idle S] [--peer COMMAND]
// The peer defaults to cutecom (Debian's package of that name); with --peer "" only the program runs.
// Nothing leaves the machine: the map's tiles come from a local tile server and the update asks a
// closed local port.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

struct Sample
{
    double mapMs = -1;
    double mainRssMb = 0;        // the program's own process
    double rssMb = 0, pssMb = 0; // summed over its process tree
    int processes = 0;
    double cpuPercent = 0;
};

struct Candidate
{
    QString name;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    QVector<Sample> samples;
};

// Every process whose parent chain leads to root (root included).
QVector<int> processTree(int root)
{
    QVector<int> tree{root};
    QVector<QPair<int, int>> parents; // (pid, ppid)
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool number = false;
        const int pid = e.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name may hold spaces and parentheses: the fields follow the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        parents.append({pid, fields.value(1).toInt()});
    }
    for (int i = 0; i < tree.size(); ++i)
        for (const auto &p : parents)
            if (p.second == tree.at(i) && !tree.contains(p.first))
                tree.append(p.first);
    return tree;
}

qint64 fieldKb(const QString &file, const QByteArray &field)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// User and system time of the tree's processes, in clock ticks.
qint64 cpuTicks(const QVector<int> &tree)
{
    qint64 ticks = 0;
    for (int pid : tree) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of stat(5), 12 and 13 after the name.
        ticks += fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }
    return ticks;
}

class MapWatch
{
public:
    MapWatch()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
        m_ok = true;
    }
    ~MapWatch() { xcb_disconnect(m_c); }
    bool ok() const { return m_ok; }

    // Drops what came before, so the next wait sees only the new program's windows.
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
            free(e);
    }

    // Waits for a top-level window that is not a pop-up to be mapped.
    bool waitForMap(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_c);
            if (!e) {
                if (xcb_connection_has_error(m_c))
                    return false;
                QThread::usleep(200);
                continue;
            }
            const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t *>(e)->override_redirect;
            free(e);
            if (mapped)
                return true;
        }
        return false;
    }

private:
    xcb_connection_t *m_c = nullptr;
    bool m_ok = false;
};

void sleepMs(int ms)
{
    QThread::msleep(ms);
}

void stopTree(QProcess &process)
{
    const QVector<int> tree = processTree(int(process.processId()));
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    for (int pid : tree)
        ::kill(pid, SIGKILL); // helpers the program left behind, if any
}

Sample measure(Candidate &c, MapWatch &watch, int idleSeconds)
{
    Sample s;
    QProcess process;
    process.setProcessEnvironment(c.environment);
    process.setProgram(c.program);
    process.setArguments(c.arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    watch.drain();
    QElapsedTimer t;
    t.start();
    process.start();
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "%s: cannot start %s\n", qPrintable(c.name), qPrintable(c.program));
        return s;
    }
    if (watch.waitForMap(30000))
        s.mapMs = t.nsecsElapsed() / 1e6;
    sleepMs(5000);
    QVector<int> tree = processTree(int(process.processId()));
    s.processes = tree.size();
    s.mainRssMb = fieldKb(QStringLiteral("/proc/%1/status").arg(tree.first()), "VmRSS:") / 1024.0;
    for (int pid : tree) {
        s.rssMb += fieldKb(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:") / 1024.0;
        s.pssMb += fieldKb(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:") / 1024.0;
    }
    const qint64 before = cpuTicks(tree);
    QElapsedTimer idle;
    idle.start();
    sleepMs(idleSeconds * 1000);
    tree = processTree(int(process.processId()));
    const double seconds = idle.nsecsElapsed() / 1e9;
    s.cpuPercent = 100.0 * double(cpuTicks(tree) - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
    stopTree(process);
    return s;
}

double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

template <class F> QVector<double> column(const Candidate &c, F f)
{
    QVector<double> out;
    for (const Sample &s : c.samples)
        out.append(f(s));
    return out;
}

void report(const Candidate &c)
{
    const auto range = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? QString()
                           : QStringLiteral("%1-%2").arg(v.first(), 0, 'f', 2).arg(v.last(), 0, 'f', 2);
    };
    const auto map = column(c, [](const Sample &s) { return s.mapMs / 1000; });
    const auto own = column(c, [](const Sample &s) { return s.mainRssMb; });
    const auto rss = column(c, [](const Sample &s) { return s.rssMb; });
    const auto pss = column(c, [](const Sample &s) { return s.pssMb; });
    const auto cpu = column(c, [](const Sample &s) { return s.cpuPercent; });
    std::printf("%-16s map %5.2f s (%s)  RSS %6.1f MB (%s), tree %6.1f MB  PSS %6.1f MB (%s)  processes %d  "
                "CPU %5.3f %% (%s)\n",
                qPrintable(c.name), median(map), qPrintable(range(map)), median(own), qPrintable(range(own)),
                median(rss), median(pss), qPrintable(range(pss)),
                c.samples.isEmpty() ? 0 : c.samples.first().processes, median(cpu), qPrintable(range(cpu)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    int idleSeconds = 60;
    QString peer = QStringLiteral("cutecom");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = args.value(++i).toInt();
        else if (args.at(i) == QLatin1String("--idle"))
            idleSeconds = args.value(++i).toInt();
        else if (args.at(i) == QLatin1String("--peer"))
            peer = args.value(++i);
    }
    MapWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "no X server: run under xvfb-run\n");
        return 1;
    }

    // The map's tiles from a local server, as in the pictures.
    QProcess tiles;
    tiles.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_BENCH_TILES)});
    if (!tiles.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the tile server did not start\n");
        return 1;
    }
    const QString base =
        QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(tiles.readLine().trimmed());

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("PELMORA_UPDATE_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    env.insert(QStringLiteral("PELMORA_MAP_TILE_URL"), base + QStringLiteral("/{z}/{x}/{y}.png"));
    env.insert(QStringLiteral("PELMORA_MAP_HYBRID_TILE_URL"), base + QStringLiteral("/{z}/{x}/{y}.png"));
    env.insert(QStringLiteral("PELMORA_MAP_HYBRID_LABEL_URL"), QString());

    // The GPS tab is the one shown at start when the settings say so.
    QTemporaryDir gpsHome;
    QProcessEnvironment gpsEnv = env;
    gpsEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), gpsHome.path());
    QDir().mkpath(gpsHome.filePath(QStringLiteral("pelmora")));
    QFile conf(gpsHome.filePath(QStringLiteral("pelmora/pelmora.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("[main]\ntab=tab_18\n") < 0)
        return 1;
    conf.close();

    QVector<Candidate> candidates;
    candidates.append({QStringLiteral("Pelmora"), QStringLiteral(PELMORA_BINARY), {}, env, {}});
    if (!peer.isEmpty())
        candidates.append({peer, peer, {}, env, {}});
    candidates.append({QStringLiteral("Pelmora, GPS tab"), QStringLiteral(PELMORA_BINARY), {}, gpsEnv, {}});

    std::printf("load before: %s; %d runs, %d s idle each\n", qPrintable(loadAverage()), runs, idleSeconds);
    std::fflush(stdout);
    for (int r = 0; r < runs; ++r) {
        // Alternate which goes first, so a slow phase of the machine does not fall on one of them.
        for (int k = 0; k < candidates.size(); ++k) {
            Candidate &c = candidates[(r + k) % candidates.size()];
            c.samples.append(measure(c, watch, idleSeconds));
            const Sample &s = c.samples.last();
            std::printf("  run %d %-16s map %.3f s  RSS %.1f MB, tree %.1f MB  PSS %.1f MB (%d processes)  "
                        "CPU %.3f %%  "
                        "load %s\n",
                        r + 1, qPrintable(c.name), s.mapMs / 1000, s.mainRssMb, s.rssMb, s.pssMb, s.processes,
                        s.cpuPercent, qPrintable(loadAverage().section(QLatin1Char(' '), 0, 0)));
            std::fflush(stdout);
        }
    }
    std::printf("load after: %s\nmedians (ranges):\n", qPrintable(loadAverage()));
    for (const Candidate &c : candidates)
        report(c);
    if (!peer.isEmpty()) {
        const auto med = [](const Candidate &c, double Sample::*m) {
            QVector<double> v;
            for (const Sample &s : c.samples)
                v.append(s.*m);
            return median(v);
        };
        const Candidate &p = candidates.at(0), &t = candidates.at(1);
        std::printf("ratios to %s: map %.2fx  RSS %.2fx  PSS %.2fx\n", qPrintable(peer),
                    med(p, &Sample::mapMs) / med(t, &Sample::mapMs),
                    med(p, &Sample::mainRssMb) / med(t, &Sample::mainRssMb),
                    med(p, &Sample::pssMb) / med(t, &Sample::pssMb));
    }
    tiles.closeWriteChannel(); // the server ends with its input
    tiles.waitForFinished(3000);
    return 0;
}
