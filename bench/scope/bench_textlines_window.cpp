// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope reading text lines in the real window: the smart-car assistant with its
// oscilloscope page shown, the port opened in text-line mode over a pseudo-terminal, and a board
// printing lines of 8 values as fast as the pty takes them. Reports values per second parsed and
// recorded (until the history holds every line), the longest gap of a 10 ms heartbeat timer and the
// peak memory. Run under xvfb-run:
//
//   bench_textlines_window [lines]          (default 125 000 lines of 8 values: 10^6 values)
#include "../support/procstatus.h"
#include "../support/ptywriter.h"
#include "ptyboard.h"
#include "serial/portlists.h"
#include "tools/car/carscopepage.h"
#include "tools/car/cartab.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Lines of 8 values in the forms boards print: decimals, integers, exponents, signs, varied per line.
QByteArray makeLines(int lines)
{
    QByteArray out;
    out.reserve(lines * 40);
    char buf[160];
    for (int i = 0; i < lines; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "%d.5,%d.25,-%d,%de2,%d,%d.125,%d,%d\n", i % 97, i % 13,
                                    i % 7, i % 5, i % 1000, -(i % 31), i % 3, i % 256);
        out.append(buf, n);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 125000;
    const QByteArray data = makeLines(lines);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("car"));
    PtyBoard::listPorts({path});
    PtyBoard board(path);
    if (!board.plug())
        qFatal("no pty");

    PortLists portLists;
    CarTab tab(&portLists);
    tab.resize(1000, 700);
    tab.show();
    CarScopePage *page = tab.scopePage();
    tab.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentWidget(page);
    auto *input = tab.findChild<QComboBox *>(QStringLiteral("car_inputBox"));
    input->setCurrentIndex(input->findText(QStringLiteral("文本行")));
    auto *port = tab.findChild<QComboBox *>(QStringLiteral("car_portBox"));
    port->setCurrentIndex(port->findText(path));
    tab.findChild<QPushButton *>(QStringLiteral("car_OpenCloseButton"))->click();
    if (!page->readsTextLines())
        qFatal("the port did not open in text-line mode");

    // Settle the window before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 maxGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        maxGap = qMax(maxGap, now - lastTick);
        lastTick = now;
    });

    const qint64 start = page->sampleCount();
    const qint64 rssBefore = procStatusKb("VmRSS:");
    clock.start();
    heartbeat.start(10);
    double seconds = 0;
    {
        PtyWriter writer(board.masterFd(), data);
        while (page->sampleCount() + page->skippedLines() - start < lines && clock.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        seconds = clock.nsecsElapsed() / 1e9;
    }
    heartbeat.stop();
    const qint64 samples = page->sampleCount() - start;
    std::printf("%d lines (%.1f MB) in %.3f s: %lld samples, %lld skipped = %.0f values/s  "
                "longest heartbeat gap %lld ms  VmRSS before/after %lld/%lld kB  VmHWM %lld kB\n",
                lines, data.size() / 1e6, seconds, static_cast<long long>(samples),
                static_cast<long long>(page->skippedLines()), samples * 8 / seconds,
                static_cast<long long>(maxGap), static_cast<long long>(rssBefore),
                static_cast<long long>(procStatusKb("VmRSS:")),
                static_cast<long long>(procStatusKb("VmHWM:")));
    // The last line came through whole: its values are the newest sample of each channel.
    const QList<QByteArray> last =
        data.left(data.size() - 1).mid(data.lastIndexOf('\n', data.size() - 2) + 1).split(',');
    bool same = samples == lines;
    for (int c = 0; c < 8 && same; ++c)
        same = page->channel(c).value(start + samples - 1) == last.at(c).toDouble();
    if (!same)
        std::printf("MISMATCH: the history does not end with the last line sent\n");
    return same ? 0 : 1;
}
