// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram flood on the UDP page, in a real window:
//   bench_net_udp [seconds] [bytes] [--hex]   one sender thread sends datagrams of `bytes` (default 16)
//     to the page's open port on 127.0.0.1 as fast as it can for `seconds` (default 3)
// Prints one line: what was sent, what the system dropped, what the page read and how fast, the
// longest gap of a 10 ms timer and of the event loop, and how long the page took to catch up.
#include "../../tests/support/udpdrops.h"
#include "../support/procstatus.h"
#include "tools/net/nettab.h"
#include "tools/net/udptab.h"

#include "bench/support/wait.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Floods the UDP page of a real NetTab window from a sender thread and measures how the GUI thread
// copes. main binds a throwaway socket to learn a free loopback port, drives the page's port, hex
// and link controls by object name, then starts a GapMeter and the sender together. After the
// flood it joins the sender, waits until the page's socket has nothing pending, and derives the
// read count from the sent count minus udpdrops counters taken before and after. GapMeter must be
// started before the flood and stopped after the catch-up wait, or its worst gaps miss those
// phases.
struct GapMeter
{
    QElapsedTimer clock;
    qint64 lastTick = 0, worstTick = 0;
    qint64 lastIteration = 0, worstIteration = 0;
    QTimer tick;
    QMetaObject::Connection awake, aboutToBlock;

    void iteration()
    {
        // Both dispatcher signals feed this, so the worst span is between any wake and the next
        // block or wake; awake at 100 ms and aboutToBlock at 160 ms gives 60 ms of work in one
        // iteration.
        const qint64 now = clock.elapsed();
        worstIteration = qMax(worstIteration, now - lastIteration);
        lastIteration = now;
    }
    void start()
    {
        clock.start();
        // A precise 10 ms timer keeps its normal gap near 10 ms, so a larger worstTick shows time
        // the loop spent away from timers.
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            // lastTick starts at 0, so the first gap is measured from clock.start(), which is
            // about one period.
            const qint64 now = clock.elapsed();
            worstTick = qMax(worstTick, now - lastTick);
            lastTick = now;
        });
        tick.start(10);
        // The connections are kept so stop() can cut them; the lambdas capture this and must not
        // fire afterwards.
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
        awake = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] { iteration(); });
        aboutToBlock = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] { iteration(); });
    }
    void stop()
    {
        tick.stop();
        QObject::disconnect(awake);
        QObject::disconnect(aboutToBlock);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first non-flag argument is seconds and any later one is the datagram size, clamped to
    // 1..65507, the largest IPv4 UDP payload; text that does not parse gives 0.
    const QStringList args = app.arguments().mid(1);
    double seconds = 3;
    int size = 16;
    bool hex = false;
    int positional = 0;
    for (const QString &a : args) {
        if (a == QLatin1String("--hex"))
            hex = true;
        else if (positional++ == 0)
            seconds = a.toDouble();
        else
            size = qBound(1, a.toInt(), 65507);
    }

    NetTab net;
    net.resize(1000, 700);
    net.show();
    UdpTab *page = net.udpTab();
    // Binding port 0 lets the system pick a free loopback port; closing it frees the port for the
    // page, and the BoundState check below reports a failed bind.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    page->findChild<QSpinBox *>(QStringLiteral("udp_port_c"))->setValue(port);
    page->findChild<QCheckBox *>(QStringLiteral("ckHexReceiveUdp"))->setChecked(hex);
    page->findChild<QPushButton *>(QStringLiteral("udp_link"))->click();
    if (page->socket()->state() != QAbstractSocket::BoundState) {
        std::fprintf(stderr, "cannot open port %u\n", port);
        return 1;
    }
    // A short pause before the counters are sampled.
    waitUntil([] { return false; }, 300);

    // The socket drop count is clamped to zero before the flood.
    const qint64 dropsBefore = qMax<qint64>(0, udpdrops::socketDrops(port));
    const qint64 backlogBefore = udpdrops::backlogDrops();
    std::atomic<bool> sending{true};
    std::atomic<qint64> sent{0};
    // Each datagram starts with its decimal sequence number over the dots, cut to size: size 4 and
    // n 12345 send "1234". Only sends that return the full size are counted.
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray d(size, '.');
        qint64 n = 0;
        while (sending) {
            const QByteArray number = QByteArray::number(n);
            std::memcpy(d.data(), number.constData(), size_t(qMin(size, number.size())));
            if (::sendto(fd, d.constData(), size_t(size), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
                size)
                ++n;
        }
        // sent is stored only when the loop ends, so it is read after join().
        sent = n;
        ::close(fd);
    });

    GapMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    waitUntil([] { return false; }, int(seconds * 1000));
    sending = false;
    sender.join();
    // floodMs includes the time join() took.
    const qint64 floodMs = clock.elapsed();
    // Caught up: the socket holds nothing more, then the window served its timer again.
    waitUntil([&] { return !page->socket()->hasPendingDatagrams(); }, 60000);
    const qint64 caughtUpMs = clock.elapsed() - floodMs;
    // The extra 200 ms lets GapMeter see the loop once the backlog is gone.
    waitUntil([] { return false; }, 200);
    meter.stop();

    const qint64 drops = udpdrops::socketDrops(port) - dropsBefore;
    const qint64 backlog = udpdrops::backlogDrops() - backlogBefore;
    // read is derived, not counted by the page: sent 1000, drops 100, backlog 20 gives 880. The
    // page's own count is printed beside it for comparison.
    const qint64 read = sent - drops - backlog;
    std::printf("udp %s %d B x %.1f s: sent %lld, dropped by the system %lld (+%lld backlog), read %lld "
                "(%.0f/s), page counted %lld, longest 10 ms timer gap %lld ms, longest loop gap %lld ms, "
                "caught up %lld ms "
                "after, paragraphs %d, VmHWM %lld kB\n",
                hex ? "hex" : "text", size, floodMs / 1000.0, qlonglong(sent.load()), qlonglong(drops),
                qlonglong(backlog), qlonglong(read), read * 1000.0 / floodMs,
                qlonglong(page->receivedDatagrams()), qlonglong(meter.worstTick),
                qlonglong(meter.worstIteration), qlonglong(caughtUpMs),
                page->findChild<QTextEdit *>(QStringLiteral("txtDataUdp"))->document()->blockCount(),
                qlonglong(procStatusKb("VmHWM:")));
    return 0;
}
