// SPDX-License-Identifier: GPL-3.0-or-later
// What the serial assistant takes per second from a board on a local pty, and from the same board
// served by ser2net on loopback (rfc2217:// and socket://), in a window, as the user sees it.
// Run under xvfb-run: bench_remoteport [megabytes [rounds]].
//
// ser2net's defaults hold data back to send it in small pieces (chardelay, a small buffer) and read
// the device 1 KiB at a time, which caps it near 1 MB/s whoever reads: the remote ways are measured
// with a ser2net set up for speed (chardelay off, 64 KiB buffers, the device read and the Telnet
// layer written 64 KiB at a time), and once more with its defaults for comparison.
//
// Each round measures every way once, in turn, together with a plain read loop on ser2net's raw port
// (what ser2net and the pty deliver at all, with no program behind). The local rate swings widely on
// a shared machine, so a remote way's share is taken within each round and the median is reported,
// beside the best rate of each way and the processor time the window's thread and ser2net spent.
#include "../support/ptywriter.h"
#include "../support/wait.h"
#include "ptyboard.h"
#include "ser2netserver.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "tools/uart/uarttab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Log-like lines with Chinese in them (GB18030), or every byte value (0xFF doubled on the wire).
QByteArray sampleData(bool binary)
{
    QByteArray out;
    if (binary) {
        for (int i = 0; out.size() < (1 << 20); ++i)
            out.append(char(i * 7 + i / 256));
        return out;
    }
    const QByteArray chinese("\xCE\xC2\xB6\xC8", 4); // "温度"
    for (int i = 0; out.size() < (1 << 20); ++i)
        out += "12:00:" + QByteArray::number(i % 60) + " adc=" + QByteArray::number(i * 37 % 4096) + " " +
               chinese + "=" + QByteArray::number(i % 50) + ".5 status=OK\r\n";
    return out;
}

// Processor time of the calling thread, user and system, in seconds.
double threadCpuSeconds()
{
    rusage u = {};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time another process has used so far, in seconds (/proc/PID/stat, fields 14 and 15).
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Run
{
    double seconds = 0; // 0: not everything arrived
    double tabCpu = 0;
    double serverCpu = 0;
};

// How long the tab took to receive total bytes from the board through the named port, and the
// processor time its thread and the server spent meanwhile.
Run receive(const QString &portName, PtyBoard &board, const QByteArray &data, qint64 total, bool hex,
            qint64 serverPid)
{
    PortLists lists;
    UartTab tab(&lists);
    tab.resize(840, 595);
    tab.show();
    tab.findChild<QCheckBox *>(QStringLiteral("uart_recvHex_ck"))->setChecked(hex);
    tab.findChild<QComboBox *>(QStringLiteral("uart_portBox"))->setEditText(portName);
    tab.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
    waitUntil([&] { return tab.portGroup()->isOpen(); }, 10000);
    if (!tab.portGroup()->isOpen())
        return {};
    QElapsedTimer clock;
    clock.start();
    const double tab0 = threadCpuSeconds();
    const double server0 = processCpuSeconds(serverPid);
    {
        PtyWriter writer(board.masterFd(), data, total);
        // Looked at often: a look every 20 ms would round a run of a few tenths of a second by
        // several per cent.
        waitUntil([&] { return tab.receivedCount() >= quint64(total); }, 300000, 1);
    }
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.tabCpu = threadCpuSeconds() - tab0;
    run.serverCpu = processCpuSeconds(serverPid) - server0;
    if (tab.receivedCount() < quint64(total))
        run.seconds = 0;
    tab.portGroup()->toggle();
    return run;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty()    ? 0
           : v.size() % 2 ? v.at(v.size() / 2)
                          : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

// Seconds a plain blocking read loop on a TCP connection to ser2net's raw port took for total
// bytes: what ser2net and the pty deliver on this machine at all, with no program behind.
double bareTcp(quint16 port, PtyBoard &board, const QByteArray &data, qint64 total)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return 0;
    }
    // ser2net opens the device once the connection is there; bytes written before would be lost.
    waitProcessingEvents(300);
    QElapsedTimer clock;
    clock.start();
    qint64 got = 0;
    {
        PtyWriter writer(board.masterFd(), data, total);
        static char buf[1 << 16];
        while (got < total) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got += n;
        }
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    ::close(fd);
    return got >= total ? seconds : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 total = (args.size() > 1 ? args.at(1).toLongLong() : 20) * 1000 * 1000;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 3;
    if (Ser2NetServer::binary().isEmpty()) {
        std::fprintf(stderr, "ser2net is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    PtyBoard board(dir.filePath(QStringLiteral("board")));
    if (!board.plug())
        qFatal("no pty");
    Ser2NetServer server;
    const QStringList fast = {QStringLiteral("chardelay: false"), QStringLiteral("dev-to-net-bufsize: 65536"),
                              QStringLiteral("net-to-dev-bufsize: 65536")};
    const QString readAtOnce = QStringLiteral("readbuf=65536");
    const QString writeAtOnce = QStringLiteral("writebuf=65536");
    if (!server.start({{board.path(), true, 0, fast, readAtOnce, writeAtOnce},
                       {board.path(), false, 0, fast, readAtOnce},
                       {board.path(), true}}))
        qFatal("ser2net: %s", qPrintable(server.error()));

    struct Way
    {
        const char *name;
        QString port;
        double best = 0;
        QVector<double> shares, tabCpu, serverCpu; // per round; processor time per MB
    };
    for (const bool binary : {false, true}) {
        const QByteArray data = sampleData(binary);
        Way ways[] = {{"local pty", board.path()},
                      {"rfc2217://", server.url(0)},
                      {"socket://", server.url(1)},
                      {"rfc2217:// (ser2net defaults)", server.url(2)}};
        double ceiling = 0;
        QVector<double> ceilingShares;
        for (int round = 0; round < rounds; ++round) {
            double local = 0;
            for (Way &w : ways) {
                const Run run = receive(w.port, board, data, total, binary, server.pid());
                if (run.seconds <= 0)
                    qFatal("%s: the tab did not receive everything", w.name);
                if (&w == ways)
                    local = run.seconds;
                w.best = w.best > 0 ? qMin(w.best, run.seconds) : run.seconds;
                w.shares.append(local / run.seconds);
                w.tabCpu.append(run.tabCpu * 1e9 / total);
                w.serverCpu.append(run.serverCpu * 1e9 / total);
                // What is left in the pty of an earlier way is not counted for the next.
                board.readFor(50);
            }
            const double t = bareTcp(server.port(1), board, data, total);
            if (t > 0) {
                ceiling = ceiling > 0 ? qMin(ceiling, t) : t;
                ceilingShares.append(local / t);
            }
            board.readFor(300);
        }
        std::printf("%s, %.0f MB, %d rounds, shown as %s:\n", binary ? "every byte value" : "log text",
                    total / 1e6, rounds, binary ? "hex" : "text");
        std::printf("  %-30s %9s  %14s  %14s  %14s\n", "", "best MB/s", "share (median)", "window ms/MB",
                    "ser2net ms/MB");
        for (const Way &w : ways)
            std::printf("  %-30s %9.2f  %12.1f %%  %14.2f  %14.2f\n", w.name, total / 1e6 / w.best,
                        100.0 * median(w.shares), median(w.tabCpu), median(w.serverCpu));
        std::printf("  %-30s %9.2f  %12.1f %%  (a plain read loop on ser2net's raw port, no window)\n",
                    "ser2net's own ceiling", ceiling > 0 ? total / 1e6 / ceiling : 0.0,
                    100.0 * median(ceilingShares));
        std::fflush(stdout);
    }
    return 0;
}
