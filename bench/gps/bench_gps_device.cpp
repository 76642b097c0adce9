// SPDX-License-Identifier: GPL-3.0-or-later
// A tracking device on the GPS tab's TCP server: ten sentences a second and a map picture request
// ("QRLOC") every second, for the given time. Reports the window's longest freeze (the longest gap
// between two ticks of a 1 ms timer) and whether every map image reply arrived whole.
// Run under xvfb-run: bench_gps_device [seconds [RGB565|JPG [width height]]] (320 x 240 unless given).
// Loopback only; the map asks a closed local port for its tiles.
#include "../support/offlinemap.h"
#include "../support/procstatus.h"
#include "bench/support/gpslisten.h"
#include "common/mytcpserver.h"
#include "serial/portlists.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Counts kept by the device thread and read by main only after the thread is joined.
struct DeviceResult
{
    int requests = 0;
    int replies = 0;      // complete and well formed
    int bad = 0;          // malformed
    // Milliseconds from sending a QRLOC to the end of the reply that answered it, the largest
    // seen.
    qint64 slowestMs = 0; // request to complete reply
};

// The device, on its own thread with a plain blocking socket.
void runDevice(quint16 port, int seconds, const QByteArray &format, const QSize &size, DeviceResult &out,
               std::atomic<bool> &done)
{
    // Runs on its own thread, so blocking sends and receives never hold up the GUI thread that
    // serves the tab.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        // Sets done even on a failed connect, so main's event loop stops waiting and joins the
        // thread.
        done = true;
        return;
    }
    // A 20 ms receive timeout keeps recv from blocking the 100 ms sentence pacing; with no data
    // recv returns -1 and nothing is appended.
    timeval tv{0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The setup line names the picture format and size before any sentence is sent.
    const QByteArray setup = "$QRSET,14,N," + format + "," + QByteArray::number(size.width()) + "," +
                             QByteArray::number(size.height()) + "*\r\n";
    ::send(fd, setup.constData(), size_t(setup.size()), 0);
    // Five sentences sent in turn, one per tick.
    const char *const sentences[] = {
        "$GPRMC,081530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n",
        "$GPVTG,54.7,T,,M,0.5,N,36.0,K*48\r\n",
        "$GPGGA,081530.25,3020.1234,N,12030.5678,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
        "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n",
        "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n"};
    QElapsedTimer clock;
    clock.start();
    QByteArray got;
    qint64 asked = -1;
    int tick = 0;
    char buf[65536];
    // After the sending time ends, the loop keeps running while a picture request is still
    // unanswered.
    while (clock.elapsed() < qint64(seconds) * 1000 || asked >= 0) {
        // Tick k is due at k × 100 ms, which gives ten sentences a second. Tick 23, for example,
        // is sent at 2300 ms as sentences[3].
        if (clock.elapsed() >= tick * 100 && clock.elapsed() < qint64(seconds) * 1000) {
            const char *s = sentences[tick % 5];
            ::send(fd, s, std::strlen(s), 0);
            // Ticks 9, 19, 29 and so on ask for a picture once a second, but only when no earlier
            // request is still open.
            if (tick % 10 == 9 && asked < 0) {
                const char loc[] = "$QRLOC,3020.1234,N,12030.5678,E*\r\n";
                ::send(fd, loc, sizeof loc - 1, 0);
                asked = clock.elapsed();
                ++out.requests;
            }
            ++tick;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0)
            got.append(buf, int(n));
        // Seven bytes are the three-byte start plus the four-byte length, which is copied in host
        // byte order.
        while (got.size() >= 7) {
            quint32 len = 0;
            std::memcpy(&len, got.constData() + 3, 4);
            // A whole reply is len + 9 bytes: 3 start bytes, 4 length bytes, len payload bytes and
            // 2 trailing bytes. For len = 100, 109 bytes are needed and the trailer sits at
            // offsets 107 and 108.
            if (got.size() < qint64(len) + 9)
                break;
            const bool ok = got.startsWith(QByteArray("$\x02\xFD", 3)) && got.at(int(len) + 7) == '\xFD' &&
                            got.at(int(len) + 8) == '\x02';
            // A reply that is complete but has a wrong start or trailer is still consumed and is
            // counted as bad.
            ok ? ++out.replies : ++out.bad;
            if (asked >= 0)
                out.slowestMs = qMax(out.slowestMs, clock.elapsed() - asked);
            // Any reply, good or bad, closes the open request.
            asked = -1;
            got.remove(0, int(len) + 9);
        }
        // An unanswered request ends the loop after 10 s.
        if (asked >= 0 && clock.elapsed() - asked > 10000)
            break; // a reply that never comes
    }
    ::close(fd);
    done = true;
}

} // namespace

int main(int argc, char **argv)
{
    // Unless they are already set, the tile URLs point at local port 9, so tile fetches fail at
    // once and never go out to the network.
    for (const char *name :
         {"PELMORA_MAP_TILE_URL", "PELMORA_MAP_HYBRID_TILE_URL", "PELMORA_MAP_HYBRID_LABEL_URL"})
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    QApplication app(argc, argv);
    // At least 2 s; with no argument the run lasts 60 s.
    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : 60;
    const QByteArray format = argc > 2 ? QByteArray(argv[2]) : QByteArray("RGB565");
    // A size is taken only when both width and height are given.
    const QSize size = argc > 4 ? QSize(atoi(argv[3]), atoi(argv[4])) : QSize(320, 240);

    PortLists lists;
    GpsTab tab(&lists);
    tab.resize(840, 595);
    tab.show();
    QElapsedTimer wait;
    wait.start();
    // Waits up to 30 s for the map. The run goes on even if the map has not loaded.
    while (!tab.map()->isLoaded() && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    // listenOnAFreePort reports failure as 0.
    const quint16 port = listenOnAFreePort(tab);
    if (port == 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // Every 1 ms tick records the gap since the previous tick. Gaps are counted only after the
    // first second, so start-up work does not count as a freeze.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now > 1000)
            longest = qMax(longest, now - last);
        last = now;
    });
    const qint64 rssBefore = procStatusKb("VmRSS:");
    DeviceResult result;
    std::atomic<bool> done{false};
    clock.start();
    ticker.start(1);
    std::thread device(runDevice, port, seconds, format, size, std::ref(result), std::ref(done));
    // The GUI thread keeps processing events until the device finishes, so the tab's server and
    // the ticker both run meanwhile.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    device.join();
    std::printf(
        "format %s %dx%d, %d s: picture requests %d, replies whole %d, malformed %d, slowest reply %lld ms, "
        "longest freeze after the first second %lld ms, VmRSS %lld -> %lld kB\n",
        format.constData(), size.width(), size.height(), seconds, result.requests, result.replies, result.bad,
        static_cast<long long>(result.slowestMs), static_cast<long long>(longest),
        static_cast<long long>(rssBefore), static_cast<long long>(procStatusKb("VmRSS:")));
    // Succeeds only when every request got a whole reply and no reply was malformed.
    return result.requests == result.replies && result.bad == 0 ? 0 : 1;
}
