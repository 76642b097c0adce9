// SPDX-License-Identifier: GPL-3.0-or-later
// The serial assistant with its port open and nothing arriving: how much of a core it takes to
// poll the port and its control lines. The pty board gets modem lines from the ioctl stand-in, so
// that the lamps' watch runs as it does on a real adapter; with "--no-lines" the port refuses
// them as a bare pty does, and the watch rests; with "--closed" the port stays closed, for the
// cost of the rest of the program (the port lists' own watch among it).
// Run under xvfb-run: bench_uart_idle [seconds] [--no-lines] [--closed]
#include "../support/procstatus.h"
#include "../support/wait.h"
#include "linestandin.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "tools/uart/uarttab.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/ioctl.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 && args.at(1).toInt() > 0 ? args.at(1).toInt() : 10;
    const bool lines = !args.contains(QStringLiteral("--no-lines"));
    const bool closed = args.contains(QStringLiteral("--closed"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board"));
    PtyBoard::listPorts({path});
    PtyBoard board(path);
    if (!board.plug())
        return 1;
    if (lines)
        LineStandIn::attach(path, TIOCM_DTR | TIOCM_RTS | TIOCM_CTS);
    ScriptedDialogs dialogs;
    PortLists lists;
    UartTab tab(&lists);
    tab.show();
    auto *box = tab.findChild<QComboBox *>(QStringLiteral("uart_portBox"));
    box->setCurrentIndex(box->findText(path));
    if (!closed)
        tab.findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
    if (tab.portGroup()->isOpen() == closed)
        return 1;
    waitProcessingEvents(1000); // the window settles
    const int readsBefore = LineStandIn::calls(TIOCMGET);
    const double before = cpuSeconds();
    waitProcessingEvents(seconds * 1000);
    const double used = cpuSeconds() - before;
    std::printf("port %s, idle, lines %s: %.3f s CPU in %d s = %.2f %% of a core; %d line reads\n",
                closed ? "closed" : "open", lines ? "watched" : "refused", used, seconds,
                100.0 * used / seconds, LineStandIn::calls(TIOCMGET) - readsBefore);
    return 0;
}
