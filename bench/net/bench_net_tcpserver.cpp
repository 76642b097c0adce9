// SPDX-License-Identifier: GPL-3.0-or-later
// Load on the TCP server page, in a real window:
//   bench_net_tcpserver text|hex [bytes] [--words] [--wordwrap]   ten clients each send `bytes` (default
//     1 MiB; a K or M suffix counts KiB or MiB) as fast as they can
//     (--words: one unbroken run per client; --wordwrap: views break lines at words, Qt's default)
//   bench_net_tcpserver unbroken [--wordwrap]   time to show one received paragraph with no break, by length
//   bench_net_tcpserver churn [rounds]   100 clients connect and leave, limit 99, over and over
// Loopback only. Prints one line of results per measurement.
#include "../support/procstatus.h"
#include "bench/support/wait.h"
#include "common/conversions.h"
#include "common/mytcpserver.h"
#include "common/receiveview.h"
#include "tools/net/netlog.h"
#include "tools/net/nettab.h"
#include "tools/net/tcpservertab.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int kClients = 10;
int g_bytesPerClient = 1024 * 1024;

// Printable lines of 64 bytes ending in CR LF, as a device's log would be, different for every
// client so that any lost, doubled or misplaced byte shows in the comparison. With --words the
// whole megabyte is one unbroken word, the worst case for the view's line breaking.
bool g_oneWord = false;

QByteArray payloadFor(int client)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(g_bytesPerClient, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(client) * 7919u;
    for (int i = 0; i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = alphabet[x % 62];
        if (!g_oneWord && i % 64 == 62 && i + 1 < out.size()) {
            out[i] = '\r';
            out[++i] = '\n';
        }
    }
    return out;
}

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The longest gap between two event-loop iterations on the GUI thread (any loop level, the nested
// merge waits included): the longest time the window could not react at all. A thread also posts a
// stamped call every 2 ms; how late the latest-served one ran is reported separately, because posted
// events (repaints among them) can wait longer than the loop's iterations while waits are nested.
struct FreezeMeter
{
    QObject receiver;
    QElapsedTimer clock;
    std::atomic<bool> running{false};
    std::thread poster;
    qint64 lastIteration = 0;
    qint64 worst = 0;
    qint64 worstPosted = 0;
    qint64 served = 0;
    qint64 late = 0; // served more than 100 ms after posting
    QMetaObject::Connection awake, aboutToBlock;
    void iteration()
    {
        const qint64 now = clock.elapsed();
        worst = qMax(worst, now - lastIteration);
        if (now - lastIteration > 30 && qEnvironmentVariableIsSet("PELMORA_BENCH_TRACE"))
            std::fprintf(stderr, "gap %lld ms ending at %lld\n", now - lastIteration, now);
        lastIteration = now;
    }
    void start()
    {
        clock.start();
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
        awake = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] { iteration(); });
        aboutToBlock = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] { iteration(); });
        running = true;
        poster = std::thread([this] {
            while (running) {
                const qint64 postedAt = clock.elapsed();
                QMetaObject::invokeMethod(
                    &receiver,
                    [this, postedAt] {
                        const qint64 now = clock.elapsed();
                        worstPosted = qMax(worstPosted, now - postedAt);
                        ++served;
                        late += now - postedAt > 100 ? 1 : 0;
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stop()
    {
        if (!running)
            return;
        running = false;
        poster.join();
        QObject::disconnect(awake);
        QObject::disconnect(aboutToBlock);
        QCoreApplication::processEvents();
    }
    ~FreezeMeter() { stop(); }
};

// The data paragraphs of the message area in order: the client's port and the bytes shown, taken back
// from the text (each shown break stands for the two bytes CR LF).
QList<QPair<int, QByteArray>> shownParagraphs(QTextEdit *area, bool hex)
{
    QList<QPair<int, QByteArray>> out;
    for (QTextBlock b = area->document()->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        if (!t.startsWith(QLatin1String("[127.0.0.1:")))
            continue;
        const int port = t.mid(11, t.indexOf(QLatin1Char(']')) - 11).toInt();
        QString body = t.mid(t.indexOf(QChar::LineSeparator) + 1);
        if (hex) {
            out << qMakePair(port, hex_text_to_bytes(body));
        } else {
            body.replace(QChar::LineSeparator, QLatin1String("\r\n"));
            out << qMakePair(port, body.toLatin1());
        }
    }
    return out;
}

// One read of the page: which client, and where in that client's payload.
struct Read
{
    int client;
    int offset;
    int length;
};

// The area shows the newest reads, one paragraph each, in order and with nothing missing between
// them; a read too long for the area shows its newest part.
bool showsTheNewestReads(QTextEdit *area, bool hex, const std::vector<Read> &reads,
                         const std::vector<QByteArray> &payloads, const std::vector<int> &localPorts,
                         int *paragraphs)
{
    const QList<QPair<int, QByteArray>> shown = shownParagraphs(area, hex);
    *paragraphs = shown.size();
    if (shown.isEmpty() || size_t(shown.size()) > reads.size())
        return false;
    const size_t first = reads.size() - size_t(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        const Read &r = reads[first + size_t(i)];
        if (shown[i].first != localPorts[size_t(r.client)])
            return false;
        const int keep = qMin(r.length, hex ? NetLog::kShownChars / 3 : NetLog::kShownChars);
        const QByteArray expected = payloads[size_t(r.client)].mid(r.offset + r.length - keep, keep);
        QByteArray body = shown[i].second;
        // A cut between CR and LF leaves a break that reads back as both.
        if (!hex && body.size() == keep + 1 && expected.startsWith('\n'))
            body.remove(0, 1);
        if (body != expected)
            return false;
    }
    return true;
}

int throughput(NetTab &tab, bool hex)
{
    TcpServerTab *page = tab.tcpServerTab();
    myTcpServer *server = page->server();
    auto *area = page->findChild<QTextEdit *>(QStringLiteral("txtDataServer"));
    page->findChild<QCheckBox *>(QStringLiteral("ckHexReceiveServer"))->setChecked(hex);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    page->findChild<QSpinBox *>(QStringLiteral("tcp_port_s"))->setValue(port);
    page->findChild<QPushButton *>(QStringLiteral("tcp_server_link"))->click();

    std::vector<QByteArray> payloads;
    for (int i = 0; i < kClients; ++i)
        payloads.push_back(payloadFor(i));
    std::vector<int> fds(kClients, -1);
    std::vector<int> localPorts(kClients, 0);
    for (int i = 0; i < kClients; ++i) {
        fds[i] = connectLoopback(port);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fds[i], reinterpret_cast<sockaddr *>(&a), &len);
        localPorts[i] = ntohs(a.sin_port);
    }
    auto *targets = page->findChild<QComboBox *>(QStringLiteral("cboxClient"));
    waitUntil([&] { return targets->count() == kClients + 1; }, 10000, 20);

    // Every read of the page is checked before the page takes it: it must continue its client's
    // payload exactly. The page's own handler is connected again after this one.
    std::vector<int> readSoFar(kClients, 0);
    std::vector<Read> reads;
    qint64 readTotal = 0;
    int misplacedReads = 0;
    int largestRead = 0;
    QObject::disconnect(server, &myTcpServer::ClientReadData, page, &TcpServerTab::ReadClientData);
    QObject::connect(server, &myTcpServer::ClientReadData, [&](int id, QString, int peerPort) {
        const int client =
            int(std::find(localPorts.begin(), localPorts.end(), peerPort) - localPorts.begin());
        for (myTcpClient *socket : server->findChildren<myTcpClient *>()) {
            if (socket->clientID != id || client >= kClients)
                continue;
            const QByteArray next = socket->peek(socket->bytesAvailable());
            if (next.isEmpty())
                return;
            misplacedReads +=
                next == payloads[size_t(client)].mid(readSoFar[size_t(client)], next.size()) ? 0 : 1;
            reads.push_back({client, readSoFar[size_t(client)], next.size()});
            readSoFar[size_t(client)] += next.size();
            readTotal += next.size();
            largestRead = qMax(largestRead, next.size());
            return;
        }
    });
    QObject::connect(server, &myTcpServer::ClientReadData, page, &TcpServerTab::ReadClientData);

    const long startRss = long(procStatusKb("VmRSS:"));
    FreezeMeter freeze;
    freeze.start();
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> sentOk{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kClients; ++i)
        senders.emplace_back([&, i] { sentOk += sendAll(fds[i], payloads[i]) ? 1 : 0; });

    const qint64 total = qint64(kClients) * g_bytesPerClient;
    if (qEnvironmentVariableIsSet("PELMORA_BENCH_TRACE")) {
        QObject::connect(server, &myTcpServer::ClientReadData, [&](int, QString, int) {
            std::fprintf(stderr, "t=%lld read=%d total=%lld\n", clock.elapsed(),
                         reads.empty() ? 0 : reads.back().length, readTotal);
        });
    }
    // A deadline, so that a page that cannot keep up still gives its numbers.
    waitUntil([&] { return readTotal >= total; }, 180000, 20);
    const qint64 elapsedMs = clock.elapsed();
    for (auto &t : senders)
        t.join();
    // What the view still holds back goes in with its next paced insertion.
    waitProcessingEvents(300);
    freeze.stop();

    // Then the area is compared with the reads, after anything still held back is in.
    area->findChild<ReceiveView *>()->flush();
    int paragraphs = 0;
    const bool tailOk = showsTheNewestReads(area, hex, reads, payloads, localPorts, &paragraphs);
    int exact = 0;
    for (int i = 0; i < kClients; ++i)
        exact += readSoFar[size_t(i)] == payloads[size_t(i)].size() ? 1 : 0;
    std::printf("mode=%s clients=%d bytes_sent=%lld bytes_read=%lld clients_exact=%d/%d misplaced_reads=%d "
                "reads=%zu largest_read=%d senders_ok=%d seconds=%.2f MB_per_s=%.2f longest_freeze_ms=%lld "
                "posted_latency_ms=%lld posted_late=%lld/%lld shown_paragraphs=%d shown_tail_ok=%d "
                "doc_chars=%lld VmRSS_start_kB=%ld VmRSS_kB=%ld VmHWM_kB=%ld\n",
                hex ? "hex" : "text", kClients, total, readTotal, exact, kClients, misplacedReads,
                reads.size(), largestRead, sentOk.load(), elapsedMs / 1000.0,
                total / 1048576.0 / (elapsedMs / 1000.0), freeze.worst, freeze.worstPosted, freeze.late,
                freeze.served, paragraphs, tailOk ? 1 : 0, qint64(area->document()->characterCount()),
                startRss, long(procStatusKb("VmRSS:")), long(procStatusKb("VmHWM:")));
    std::fflush(stdout);
    for (int fd : fds)
        ::close(fd);
    return exact == kClients && misplacedReads == 0 && tailOk && sentOk == kClients ? 0 : 1;
}

int churn(NetTab &tab, int rounds)
{
    TcpServerTab *page = tab.tcpServerTab();
    myTcpServer *server = page->server();
    auto *targets = page->findChild<QComboBox *>(QStringLiteral("cboxClient"));
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    page->findChild<QSpinBox *>(QStringLiteral("tcp_port_s"))->setValue(port);
    page->findChild<QSpinBox *>(QStringLiteral("tcp_link_maxnum"))->setValue(99);
    page->findChild<QPushButton *>(QStringLiteral("tcp_server_link"))->click();
    const int perRound = 100;
    FreezeMeter freeze;
    freeze.start();
    int failures = 0;
    long firstRss = 0;
    for (int round = 1; round <= rounds; ++round) {
        std::atomic<bool> done{false};
        std::atomic<int> connected{0};
        std::atomic<int> accepted{0};
        std::vector<int> fds(perRound, -1);
        // Connect all, let the page hear of them, send a little, then everyone leaves.
        std::thread peers([&] {
            for (int i = 0; i < perRound; ++i) {
                fds[i] = connectLoopback(port);
                connected += fds[i] >= 0 ? 1 : 0;
            }
            done = true;
        });
        waitUntil([&] { return done.load() && server->clientCount() + 1 >= perRound; }, 30000, 20);
        peers.join();
        accepted = server->clientCount();
        const int listed = targets->count() - 1;
        for (int fd : fds) {
            if (fd >= 0) {
                ::send(fd, "bye", 3, MSG_NOSIGNAL);
                ::close(fd);
            }
        }
        waitUntil(
            [&] { return server->clientCount() == 0 && server->findChildren<myTcpClient *>().isEmpty(); },
            30000, 20);
        QCoreApplication::processEvents();
        const int live = server->findChildren<myTcpClient *>().size();
        const int leftInList = targets->count() - 1;
        // The log grows by design; clear it so that memory speaks only of sockets.
        page->findChild<QPushButton *>(QStringLiteral("tcp_server_rx_clean"))->click();
        QCoreApplication::processEvents();
        const long rss = long(procStatusKb("VmRSS:"));
        if (round == 1)
            firstRss = rss;
        const bool ok =
            accepted == 99 && listed == 99 && live == 0 && leftInList == 0 && server->clientCount() == 0;
        failures += ok ? 0 : 1;
        if (round == 1 || round == rounds || round % 10 == 0 || !ok)
            std::printf(
                "round=%d connected=%d accepted=%d listed=%d after_leaving: clients=%d live_sockets=%d "
                "list_items=%d VmRSS_kB=%ld\n",
                round, connected.load(), accepted.load(), listed, server->clientCount(), live, leftInList,
                rss);
        std::fflush(stdout);
    }
    freeze.stop();
    std::printf("churn rounds=%d failures=%d rss_growth_kB=%ld longest_freeze_ms=%lld posted_latency_ms=%lld "
                "VmHWM_kB=%ld\n",
                rounds, failures, long(procStatusKb("VmRSS:")) - firstRss, freeze.worst, freeze.worstPosted,
                long(procStatusKb("VmHWM:")));
    return failures == 0 ? 0 : 1;
}

// One paragraph of n bytes without a break, shown as the page shows received text: how the cost of
// showing it scales with the length of an unbroken run (the area shows the newest part of a long one).
void unbrokenParagraphs(NetTab &tab)
{
    auto *area = tab.tcpServerTab()->findChild<QTextEdit *>(QStringLiteral("txtDataServer"));
    NetLog log(area);
    g_oneWord = true;
    for (int n = 4096; n <= 1024 * 1024; n *= 2) {
        log.clear();
        QByteArray word = payloadFor(0).left(n);
        QElapsedTimer t;
        t.start();
        log.received(NetLog::head(QStringLiteral("127.0.0.1"), 1, QStringLiteral("  ")), word, false, false);
        log.flush();
        QCoreApplication::processEvents();
        const qint64 ms = t.elapsed();
        std::printf("unbroken_bytes=%d append_ms=%lld\n", n, ms);
        std::fflush(stdout);
        if (ms > 20000)
            break;
    }
    // The same paragraphs one after another without clearing: does the cost grow with the area?
    log.clear();
    const QByteArray word = payloadFor(1).left(64 * 1024);
    for (int i = 1; i <= 4; ++i) {
        QElapsedTimer t;
        t.start();
        log.received(NetLog::head(QStringLiteral("127.0.0.1"), 1, QStringLiteral("  ")), word, false, false);
        log.flush();
        QCoreApplication::processEvents();
        std::printf("paragraph=%d of 64 KiB unbroken append_ms=%lld\n", i, qint64(t.elapsed()));
        std::fflush(stdout);
    }
}

// "4096", "64K", "2M": a count of bytes; 0 when the argument is no size.
int sizeArgument(const char *arg)
{
    QByteArray text(arg);
    int unit = 1;
    if (text.endsWith('K') || text.endsWith('k'))
        unit = 1024;
    else if (text.endsWith('M') || text.endsWith('m'))
        unit = 1024 * 1024;
    if (unit != 1)
        text.chop(1);
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0 && n <= (1 << 30) / unit ? n * unit : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("text");
    bool wordWrap = false;
    for (int i = 2; i < argc; ++i) {
        if (qstrcmp(argv[i], "--words") == 0) {
            g_oneWord = true;
        } else if (qstrcmp(argv[i], "--wordwrap") == 0) {
            wordWrap = true;
        } else if (mode != QLatin1String("churn")) {
            const int bytes = sizeArgument(argv[i]);
            if (bytes == 0) {
                std::fprintf(stderr, "not a size: %s\n", argv[i]);
                return 2;
            }
            g_bytesPerClient = bytes;
        }
    }
    NetTab tab;
    tab.resize(840, 595);
    tab.show();
    // --wordwrap: the views break lines at word boundaries (Qt's default), for comparison.
    if (wordWrap) {
        for (QTextEdit *area : tab.findChildren<QTextEdit *>())
            area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    QCoreApplication::processEvents();
    if (mode == QLatin1String("unbroken")) {
        g_bytesPerClient = qMax(g_bytesPerClient, 1024 * 1024);
        unbrokenParagraphs(tab);
        return 0;
    }
    if (mode == QLatin1String("churn"))
        return churn(tab, argc > 2 ? atoi(argv[2]) : 50);
    return throughput(tab, mode == QLatin1String("hex"));
}
