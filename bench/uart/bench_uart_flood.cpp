// SPDX-License-Identifier: GPL-3.0-or-later
// Floods a pseudo-terminal as fast as it takes data while the serial assistant (or the GSM tab's
// receive pane) shows it, and reports what was drained, how long the event loop was held up at most
// and how much memory the process used. Run under xvfb-run: bench_uart_flood [megabytes [uart|gsm]].
// The serial assistant also runs scrolled up ("text-scrolled": the view stays where the user put it)
// and with its find bar open on a word of every line ("text-find").
// Each mode runs in its own process so that the peak memory of one does not hide the others'.
// The mode "colour" floods the serial assistant with a coloured log (ESP-IDF style SGR sequences
// around every line) while it shows colours and time stamps.
#include "../support/procstatus.h"
#include "../support/ptywriter.h"
#include "common/conversions.h"
#include "common/findbar.h"
#include "common/receiveview.h"
#include "ptyboard.h"
#include "serial/portlists.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "tools/gsm/gsmtab.h"
#include "tools/uart/uarttab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Log-like lines with some Chinese in them, as GB18030, a megabyte of them; coloured: each line in
// the colour of its level, as ESP-IDF writes them.
QByteArray sampleData(bool coloured = false)
{
    QByteArray out;
    const QByteArray chinese("\xCE\xC2\xB6\xC8", 4); // "温度"
    const char *const levels[3] = {"\x1b[0;32mI", "\x1b[0;33mW", "\x1b[0;31mE"};
    for (int i = 0; out.size() < (1 << 20); ++i) {
        const QByteArray line = "12:00:" + QByteArray::number(i % 60) + "." + QByteArray::number(i % 1000) +
                                " adc=" + QByteArray::number(i * 37 % 4096) + " " + chinese + "=" +
                                QByteArray::number(i % 50) + ".5 status=OK";
        out += coloured ? levels[i % 3] + (" (" + QByteArray::number(i) + ") " + line + "\x1b[0m\r\n")
                        : line + "\r\n";
    }
    return out;
}

struct Result
{
    double seconds = 0;
    qint64 maxGapMs = 0;
    qint64 maxGapAfterFirstSecondMs = 0; // without one-time costs such as loading the fallback font
    QList<qint64> rssKb;                 // at a quarter, half and all of the data
    qint64 hwmKb = 0;
    int areaUpdates = 0;   // insertions into the receive area
    int areaChars = 0;     // characters in it at the end
    bool tailShown = true; // the area ends with the last bytes pushed
};

void print(const char *mode, qint64 total, const Result &r)
{
    std::printf(
        "%-9s %8.1f MB in %6.2f s = %7.2f MB/s  longest event-loop gap %4lld ms (after 1 s: %4lld ms)  "
        "VmRSS at 25/50/100%%: %lld/%lld/%lld kB  VmHWM %lld kB",
        mode, total / 1e6, r.seconds, total / 1e6 / r.seconds, static_cast<long long>(r.maxGapMs),
        static_cast<long long>(r.maxGapAfterFirstSecondMs), static_cast<long long>(r.rssKb.value(0)),
        static_cast<long long>(r.rssKb.value(1)), static_cast<long long>(r.rssKb.value(2)),
        static_cast<long long>(r.hwmKb));
    if (r.areaUpdates)
        std::printf("  area: %d insertions (%.0f/s), %d characters at the end, newest data shown: %s",
                    r.areaUpdates, r.areaUpdates / r.seconds, r.areaChars, r.tailShown ? "yes" : "NO");
    std::printf("\n");
    std::fflush(stdout);
}

// The ceiling: a blocking read loop on the pty, nothing else.
Result plainReader(PtyBoard &board, qint64 total)
{
    const int fd = ::open(QFile::encodeName(board.path()).constData(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    Result r;
    QElapsedTimer clock;
    clock.start();
    {
        PtyWriter writer(board.masterFd(), sampleData(false), total);
        static char buf[1 << 16];
        qint64 got = 0;
        while (got < total) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got += n;
            if (r.rssKb.size() < 3 && got >= total / 4 * (r.rssKb.size() + 1))
                r.rssKb << procStatusKb("VmRSS:");
        }
        r.seconds = clock.nsecsElapsed() / 1e9;
    }
    ::close(fd);
    r.hwmKb = procStatusKb("VmHWM:");
    return r;
}

// The serial assistant in a window, or (display == false) only the port polled every 10 ms.
Result tabReader(PtyBoard &board, qint64 total, const QString &mode)
{
    PortLists lists;
    Result r;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        r.maxGapMs = qMax(r.maxGapMs, now - lastTick);
        if (lastTick >= 1000)
            r.maxGapAfterFirstSecondMs = qMax(r.maxGapAfterFirstSecondMs, now - lastTick);
        lastTick = now;
    });

    std::function<quint64()> received;
    UartTab *tab = nullptr;
    GsmTab *gsm = nullptr;
    quint64 gsmCount = 0;
    SerialPort *bare = nullptr;
    QTimer poll;
    quint64 bareCount = 0;
    if (mode == QLatin1String("poll-only")) {
        bare = new SerialPort(board.path());
        if (!bare->open())
            qFatal("cannot open %s", qPrintable(board.path()));
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (bare->bytesAvailable() > 0)
                bareCount += quint64(bare->readAll().size());
        });
        poll.start(10);
        received = [&] { return bareCount; };
    } else if (mode.startsWith(QLatin1String("gsm"))) {
        // A modem flooding the port with unsolicited text: the receive pane, with time stamps or in hex.
        gsm = new GsmTab(&lists);
        gsm->resize(840, 595);
        gsm->show();
        auto *box = gsm->findChild<QComboBox *>(QStringLiteral("gsm_portBox"));
        box->setCurrentIndex(box->findText(board.path()));
        gsm->findChild<QCheckBox *>(QStringLiteral("gsm_recvHex_ck"))
            ->setChecked(mode == QLatin1String("gsm-hex"));
        gsm->findChild<QCheckBox *>(QStringLiteral("gsm_sendtime_ck"))
            ->setChecked(mode == QLatin1String("gsm-stamps"));
        gsm->findChild<QPushButton *>(QStringLiteral("gsm_OpenCloseButton"))->click();
        if (!gsm->portGroup()->isOpen())
            qFatal("cannot open %s", qPrintable(board.path()));
        QObject::connect(gsm->portGroup(), &SerialPortGroup::received,
                         [&gsmCount](const QByteArray &chunk) { gsmCount += quint64(chunk.size()); });
        received = [&gsmCount] { return gsmCount; };
        QObject::connect(gsm->findChild<QTextBrowser *>(QStringLiteral("gsm_recvEdit"))->document(),
                         &QTextDocument::contentsChanged, [&r] { ++r.areaUpdates; });
    } else {
        tab = new UartTab(&lists);
        tab->resize(840, 595);
        tab->show();
        auto *box = tab->findChild<QComboBox *>(QStringLiteral("uart_portBox"));
        box->setCurrentIndex(box->findText(board.path()));
        tab->findChild<QCheckBox *>(QStringLiteral("uart_recvHex_ck"))
            ->setChecked(mode == QLatin1String("hex"));
        tab->findChild<QCheckBox *>(QStringLiteral("uart_timestampCheck"))
            ->setChecked(mode == QLatin1String("colour"));
        tab->findChild<QPushButton *>(QStringLiteral("uart_OpenCloseButton"))->click();
        if (!tab->portGroup()->isOpen())
            qFatal("cannot open %s", qPrintable(board.path()));
        received = [tab] { return tab->receivedCount(); };
        auto *area = tab->findChild<QPlainTextEdit *>(QStringLiteral("uart_recvEdit"));
        QObject::connect(area->document(), &QTextDocument::contentsChanged, [&r] { ++r.areaUpdates; });
        if (mode == QLatin1String("text-scrolled")) {
            // The user scrolls half-way up once the area is full, and the view stays there.
            QScrollBar *bar = area->verticalScrollBar();
            QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int maximum) {
                if (maximum >= 500 && bar->value() == maximum)
                    bar->setValue(maximum / 2);
            });
        } else if (mode == QLatin1String("text-find")) {
            // The find bar open on a word of every line: the search is redone as the text comes.
            FindBar *find = area->findChild<ReceiveView *>()->findBar();
            find->open();
            find->findChild<QLineEdit *>(QStringLiteral("findBar_edit"))->setText(QStringLiteral("OK"));
        }
    }
    // The statistics tick of the window, once a second.
    QTimer second;
    if (tab) {
        QObject::connect(&second, &QTimer::timeout, tab, &UartTab::updateStatistics);
        second.start(1000);
    }
    QApplication::processEvents();

    clock.start();
    ticker.start(1);
    {
        PtyWriter writer(board.masterFd(), sampleData(mode == QLatin1String("colour")), total);
        while (received() < quint64(total)) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (r.rssKb.size() < 3 && received() >= quint64(total / 4 * (r.rssKb.size() + 1)))
                r.rssKb << procStatusKb("VmRSS:");
            if (clock.elapsed() > 600000)
                break;
        }
        r.seconds = clock.nsecsElapsed() / 1e9;
    }
    while (r.rssKb.size() < 3)
        r.rssKb << procStatusKb("VmRSS:");
    ticker.stop();
    r.hwmKb = procStatusKb("VmHWM:");
    if (tab) {
        // Let the last held-back text reach the area, then check that it shows the newest data.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString shown =
            tab->findChild<QPlainTextEdit *>(QStringLiteral("uart_recvEdit"))->toPlainText();
        r.areaChars = shown.size();
        if (mode == QLatin1String("colour")) {
            // The last whole line, without its sequences, near the end.
            const QByteArray data = sampleData(true);
            const int lineEnd = data.lastIndexOf('\n', int(total % data.size()) - 1);
            const int lineStart = data.lastIndexOf('\n', lineEnd - 1) + 1;
            QString line = bytes_to_text(data.mid(lineStart, lineEnd - lineStart - 1));
            line.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
            r.tailShown = shown.right(400).contains(line + QLatin1Char('\n'));
        } else {
            const QByteArray data = sampleData();
            const QByteArray last = data.mid(int(total % data.size()) - 200, 200);
            const QString expected =
                mode == QLatin1String("hex") ? bytes_to_hex_text(last) : bytes_to_text(last);
            r.tailShown =
                shown.endsWith(QString(expected).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        }
    }
    if (gsm) {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString shown = gsm->findChild<QTextBrowser *>(QStringLiteral("gsm_recvEdit"))->toPlainText();
        r.areaChars = shown.size();
        // Time stamps break the stream up; without them the pane ends with the newest data.
        if (mode != QLatin1String("gsm-stamps")) {
            const QByteArray data = sampleData();
            const QByteArray last = data.mid(int(total % data.size()) - 200, 200);
            const QString expected =
                mode == QLatin1String("gsm-hex") ? bytes_to_hex_text(last) : bytes_to_text(last);
            r.tailShown =
                shown.endsWith(QString(expected).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        }
    }
    delete tab;
    delete gsm;
    delete bare;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 500;
    const qint64 total = megabytes * 1000 * 1000;

    const QString group = args.value(2);
    if (args.size() > 2 && group != QLatin1String("uart") && group != QLatin1String("gsm")) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flood"));
        PtyBoard::listPorts({path});
        PtyBoard board(path);
        if (!board.plug())
            qFatal("no pty");
        const QString mode = args.at(2);
        const Result r =
            mode == QLatin1String("plain") ? plainReader(board, total) : tabReader(board, total, mode);
        print(qPrintable(mode), total, r);
        return 0;
    }

    std::printf("pushing %lld MB per mode\n", static_cast<long long>(megabytes));
    std::fflush(stdout);
    const QStringList modes =
        group == QLatin1String("gsm")
            ? QStringList{"plain", "gsm-text", "gsm-stamps", "gsm-hex"}
            : QStringList{"plain", "poll-only", "text", "hex", "colour", "text-scrolled", "text-find"};
    for (const QString &mode : modes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(megabytes), mode});
        child.waitForFinished(-1);
    }
    return 0;
}
