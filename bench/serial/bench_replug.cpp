// SPDX-License-Identifier: GPL-3.0-or-later
// Pulls a board out and plugs it back in, again and again, while the serial assistant has its port
// open with reconnect on, and reports how many cycles came back, how long they took, the CPU time
// spent and the memory and descriptors before and after. Half the cycles put the board back at
// once (0-30 ms, before any poll could miss the path), half leave it out for 400 ms.
// Run under xvfb-run: bench_replug [cycles]
#include "../support/procstatus.h"
#include "../support/wait.h"
#include "app/mainwindow.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/serialportgroup.h"
#include "tools/uart/uarttab.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QStringList descriptors()
{
    QStringList out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        out << fd + QStringLiteral("->") + QFile::symLinkTarget(fds.filePath(fd));
    return out;
}

struct Stats
{
    int cycles = 0;
    int recovered = 0;
    QVector<qint64> ms;
    double cpu = 0;
    double wall = 0;

    void print(const char *name) const
    {
        QVector<qint64> s = ms;
        std::sort(s.begin(), s.end());
        const auto at = [&](double q) { return s.isEmpty() ? -1 : s.at(int(q * (s.size() - 1))); };
        std::printf("%-5s cycles %3d  recovered %3d  recover ms: median %lld  max %lld  "
                    "cpu %.2f s of %.2f s wall (%.0f%%)\n",
                    name, cycles, recovered, (long long)at(0.5), (long long)at(1.0), cpu, wall,
                    wall > 0 ? 100 * cpu / wall : 0.0);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(2, atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board"));
    PtyBoard::listPorts({path});
    PtyBoard board(path);
    board.plug();
    ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    auto *box = window.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
    box->setCurrentIndex(box->findText(path));
    window.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
    SerialPortGroup *group = window.uartTab()->portGroup();
    if (!group->isOpen()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    waitProcessingEvents(300);

    const qint64 rssBefore = procStatusKb("VmRSS:");
    const QStringList fdsBefore = descriptors();
    Stats fast, slow;
    for (int i = 0; i < cycles; ++i) {
        const bool quick = i % 2 == 0;
        Stats &s = quick ? fast : slow;
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        board.unplug();
        if (quick)
            QThread::msleep(QRandomGenerator::global()->bounded(31));
        else
            waitProcessingEvents(400);
        board.plug();
        QElapsedTimer since;
        since.start();
        // The board says something every 20 ms until the tab hears it, for at most 5 s.
        const quint64 heard = window.uartTab()->receivedCount();
        bool back = false;
        while (since.elapsed() < 5000) {
            board.write("probe\r\n");
            waitProcessingEvents(20);
            if (window.uartTab()->receivedCount() > heard) {
                back = true;
                break;
            }
        }
        ++s.cycles;
        if (back) {
            ++s.recovered;
            s.ms << since.elapsed();
        }
        waitProcessingEvents(50);
        s.cpu += cpuSeconds() - cpu0;
        s.wall += wall.elapsed() / 1000.0;
    }
    waitProcessingEvents(300);
    fast.print("fast");
    slow.print("slow");
    const QStringList fdsAfter = descriptors();
    std::printf("memory %lld kB -> %lld kB, descriptors %d -> %d, messages %d\n", (long long)rssBefore,
                (long long)procStatusKb("VmRSS:"), int(fdsBefore.size()), int(fdsAfter.size()),
                int(dialogs.messages().size()));
    for (const QString &fd : fdsAfter)
        if (!fdsBefore.contains(fd))
            std::printf("  new descriptor %s\n", qPrintable(fd));
    return fast.recovered + slow.recovered == cycles ? 0 : 1;
}
