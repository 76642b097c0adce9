// Load on the TCP server page, in a real window:
//   bench_net_tcpserver text|hex [--words] [--wordwrap]   ten clients each send 1 MB as fast as they can
//     (--words: one unbroken run per client; --wordwrap: views break lines at words, Qt's default)
//   bench_net_tcpserver unbroken [--wordwrap]   time to show one received paragraph with no break, by length
//   bench_net_tcpserver churn [rounds]   100 clients connect and leave, limit 99, over and over
// Loopback only. Prints one line of results per measurement.
#include "serial/conversions.h"
#include "tools/net/mytcpserver.h"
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
#include <QHash>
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int kClients = 10;
const int kBytesPerClient = 1024 * 1024;

long procStatusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Printable lines of 64 bytes ending in CR LF, as a device's log would be, different for every
// client so that any lost, doubled or misplaced byte shows in the comparison. With --words the
// whole megabyte is one unbroken word, the worst case for the view's line breaking.
bool g_oneWord = false;

QByteArray payloadFor(int client)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(kBytesPerClient, Qt::Uninitialized);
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

// Runs the real event loop (as the program does, not a processEvents poll) until done() or timeout.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QElapsedTimer t;
    t.start();
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || t.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(20);
    if (!done())
        loop.exec();
}

// Data shown per client port, taken back from the message area's paragraphs.
QHash<int, QByteArray> shownPerPort(QTextEdit *area, bool hex)
{
    QHash<int, QByteArray> out;
    for (QTextBlock b = area->document()->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        if (!t.startsWith(QLatin1String("[127.0.0.1:")))
            continue;
        const int sep = t.indexOf(QChar::LineSeparator);
        const int port = t.mid(11, t.indexOf(QLatin1Char(']')) - 11).toInt();
        const QString body = t.mid(sep + 1);
        QString text = body;
        text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
        out[port] += hex ? hex_text_to_bytes(body) : text.toLatin1();
    }
    return out;
}

int throughput(NetTab &tab, bool hex)
{
    TcpServerTab *page = tab.tcpServerTab();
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
    waitUntil([&] { return targets->count() == kClients + 1; }, 10000);

    FreezeMeter freeze;
    freeze.start();
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> sentOk{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kClients; ++i)
        senders.emplace_back([&, i] { sentOk += sendAll(fds[i], payloads[i]) ? 1 : 0; });

    const qint64 total = qint64(kClients) * kBytesPerClient;
    // Connected after the page: runs once the page has shown what it read, in the last paragraph.
    qint64 shownSoFar = 0;
    QObject::connect(page->server(), &myTcpServer::ClientReadData, [&](int, QString, int) {
        const QString t = area->document()->lastBlock().text();
        const int body = t.size() - t.indexOf(QChar::LineSeparator) - 1;
        // Each shown break stands for the two bytes CR LF.
        shownSoFar += hex ? (body + 1) / 3 : body + t.count(QChar::LineSeparator) - 1;
        if (qEnvironmentVariableIsSet("PELMORA_BENCH_TRACE"))
            std::fprintf(stderr, "t=%lld shown=%d total=%lld\n", clock.elapsed(), body, shownSoFar);
    });
    // A deadline, so that a display that cannot keep up still gives its numbers.
    waitUntil([&] { return shownSoFar >= total; }, 180000);
    const qint64 elapsedMs = clock.elapsed();
    for (auto &t : senders)
        t.join();
    freeze.stop();

    const QHash<int, QByteArray> perPort = shownPerPort(area, hex);
    int exact = 0;
    for (int i = 0; i < kClients; ++i)
        exact += perPort.value(localPorts[i]) == payloads[i] ? 1 : 0;
    qint64 shownBytes = 0;
    for (const QByteArray &b : perPort)
        shownBytes += b.size();
    std::printf("mode=%s clients=%d bytes_sent=%lld bytes_shown=%lld clients_exact=%d/%d senders_ok=%d "
                "seconds=%.2f MB_per_s=%.2f longest_freeze_ms=%lld posted_latency_ms=%lld "
                "posted_late=%lld/%lld doc_chars=%lld VmHWM_kB=%ld VmRSS_kB=%ld\n",
                hex ? "hex" : "text", kClients, total, shownBytes, exact, kClients, sentOk.load(),
                elapsedMs / 1000.0, total / 1048576.0 / (elapsedMs / 1000.0), freeze.worst,
                freeze.worstPosted, freeze.late, freeze.served, qint64(area->document()->characterCount()),
                procStatusKb("VmHWM:"), procStatusKb("VmRSS:"));
    std::fflush(stdout);
    for (int fd : fds)
        ::close(fd);
    return exact == kClients ? 0 : 1;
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
        waitUntil([&] { return done.load() && server->clientCount() + 1 >= perRound; }, 30000);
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
            30000);
        QCoreApplication::processEvents();
        const int live = server->findChildren<myTcpClient *>().size();
        const int leftInList = targets->count() - 1;
        // The log grows by design; clear it so that memory speaks only of sockets.
        page->findChild<QPushButton *>(QStringLiteral("tcp_server_rx_clean"))->click();
        QCoreApplication::processEvents();
        const long rss = procStatusKb("VmRSS:");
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
                rounds, failures, procStatusKb("VmRSS:") - firstRss, freeze.worst, freeze.worstPosted,
                procStatusKb("VmHWM:"));
    return failures == 0 ? 0 : 1;
}

// One paragraph of n bytes without a break, shown as the page shows received text: how the view's
// line breaking scales with the length of an unbroken run.
void unbrokenParagraphs(NetTab &tab)
{
    auto *area = tab.tcpServerTab()->findChild<QTextEdit *>(QStringLiteral("txtDataServer"));
    NetLog log(area);
    g_oneWord = true;
    for (int n = 4096; n <= 1024 * 1024; n *= 2) {
        area->clear();
        QByteArray word = payloadFor(0).left(n);
        QElapsedTimer t;
        t.start();
        log.received(NetLog::head(QStringLiteral("127.0.0.1"), 1, QStringLiteral("  ")), word, false, false);
        QCoreApplication::processEvents();
        const qint64 ms = t.elapsed();
        std::printf("unbroken_bytes=%d append_ms=%lld\n", n, ms);
        std::fflush(stdout);
        if (ms > 20000)
            break;
    }
    // The same paragraphs one after another without clearing: does the cost grow with the area?
    area->clear();
    const QByteArray word = payloadFor(1).left(64 * 1024);
    for (int i = 1; i <= 4; ++i) {
        QElapsedTimer t;
        t.start();
        log.received(NetLog::head(QStringLiteral("127.0.0.1"), 1, QStringLiteral("  ")), word, false, false);
        QCoreApplication::processEvents();
        std::printf("paragraph=%d of 64 KiB unbroken append_ms=%lld\n", i, qint64(t.elapsed()));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("text");
    g_oneWord = argc > 2 && qstrcmp(argv[2], "--words") == 0;
    NetTab tab;
    tab.resize(840, 595);
    tab.show();
    // --wordwrap: the views break lines at word boundaries (Qt's default), for comparison.
    for (int i = 2; i < argc; ++i) {
        if (qstrcmp(argv[i], "--wordwrap") == 0) {
            for (QTextEdit *area : tab.findChildren<QTextEdit *>())
                area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
    }
    QCoreApplication::processEvents();
    if (mode == QLatin1String("unbroken")) {
        unbrokenParagraphs(tab);
        return 0;
    }
    if (mode == QLatin1String("churn"))
        return churn(tab, argc > 2 ? atoi(argv[2]) : 50);
    return throughput(tab, mode == QLatin1String("hex"));
}
