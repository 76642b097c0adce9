// SPDX-License-Identifier: GPL-3.0-or-later
// What the serial assistant takes per second from a board on a local pty, and from the same board
// served by ser2net on loopback (rfc2217:// and socket://), in a window, as the user sees it.
// Run under xvfb-run: bench_remoteport [megabytes [rounds]].
//
// ser2net's defaults hold data back to send it in small pieces (chardelay, a small buffer), which
// caps it near 1 MB/s whoever reads: the remote ways are measured with a ser2net set up for speed
// (chardelay off, 64 KiB buffers), and once more with its defaults for comparison. Each round measures every
// way once, in turn, so that a busy moment of the machine does not fall on one way alone; the best round of
// each is reported, with the remote ways as a share of the local one.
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
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <netinet/in.h>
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

// Seconds the tab took to receive total bytes from the board through the named port; 0 on failure.
double receive(const QString &portName, PtyBoard &board, const QByteArray &data, qint64 total, bool hex)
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
        return 0;
    QElapsedTimer clock;
    clock.start();
    {
        PtyWriter writer(board.masterFd(), data, total);
        waitUntil([&] { return tab.receivedCount() >= quint64(total); }, 300000, 20);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const bool complete = tab.receivedCount() >= quint64(total);
    tab.portGroup()->toggle();
    return complete ? seconds : 0;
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
    if (!server.start({{board.path(), true, 0, fast}, {board.path(), false, 0, fast}, {board.path(), true}}))
        qFatal("ser2net: %s", qPrintable(server.error()));

    struct Way
    {
        const char *name;
        QString port;
        double best = 0;
    };
    for (const bool binary : {false, true}) {
        const QByteArray data = sampleData(binary);
        Way ways[] = {{"local pty", board.path()},
                      {"rfc2217://", server.url(0)},
                      {"socket://", server.url(1)},
                      {"rfc2217:// (ser2net defaults)", server.url(2)}};
        for (int round = 0; round < rounds; ++round) {
            for (Way &w : ways) {
                const double s = receive(w.port, board, data, total, binary);
                if (s <= 0)
                    qFatal("%s: the tab did not receive everything", w.name);
                w.best = w.best > 0 ? qMin(w.best, s) : s;
                // What is left in the pty of an earlier way is not counted for the next.
                board.readFor(50);
            }
        }
        double ceiling = 0;
        for (int round = 0; round < rounds; ++round) {
            const double t = bareTcp(server.port(1), board, data, total);
            ceiling = ceiling > 0 && t > 0 ? qMin(ceiling, t) : qMax(ceiling, t);
            board.readFor(300);
        }
        std::printf("%s, %.0f MB, best of %d, shown as %s:\n", binary ? "every byte value" : "log text",
                    total / 1e6, rounds, binary ? "hex" : "text");
        for (const Way &w : ways)
            std::printf("  %-30s %7.2f MB/s  (%5.1f %% of the local pty)\n", w.name, total / 1e6 / w.best,
                        100.0 * ways[0].best / w.best);
        std::printf("  %-30s %7.2f MB/s  (a plain read loop on ser2net's raw port, no window)\n",
                    "ser2net's own ceiling", ceiling > 0 ? total / 1e6 / ceiling : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
