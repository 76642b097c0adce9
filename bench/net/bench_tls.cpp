// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP server over TLS against plain TCP:
//   bench_tls [MiB per client] [rounds]   ten clients, each in a thread of clients apart from the
//     server's, send the given amount (default 8 MiB) as fast as the server takes it; the server
//     (myTcpServer, as the TCP server page has it) takes every notification's bytes with ReadAll.
// Loopback only. The certificates are made with openssl in a temporary folder. Prints one line per
// run and the ratio of TLS to plain bytes per second.
#include "../support/procstatus.h"
#include "common/boundedwrite.h"
#include "common/mytcpserver.h"
#include "tools/net/tlsfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kClients = 10;
// Size of one write and of the shared payload buffer.
const qint64 kChunk = 64 * 1024;
const qint64 kInFlight = 1024 * 1024; // what a client keeps queued

bool openssl(const QStringList &arguments, const QString &directory)
{
    // Channels are merged so a failure prints openssl's error output too; a timeout, a missing
    // program or a nonzero exit all return false.
    QProcess p;
    p.setWorkingDirectory(directory);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "openssl %s failed: %s\n", qPrintable(arguments.join(' ')),
                     p.readAll().constData());
        return false;
    }
    return true;
}

// A CA and a server certificate for 127.0.0.1 signed by it; RSA 2048, what most devices use.
bool makeCertificates(const QString &dir)
{
    QFile ext(dir + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                    "-days", "2", "-subj", "/CN=bench CA"},
                   dir) &&
           openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                    "-subj", "/CN=127.0.0.1"},
                   dir) &&
           openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"},
                   dir);
}

// The clients, all in one thread of their own with its event loop.
class Clients : public QObject
{
public:
    Clients(quint16 port, bool tls, const QSslConfiguration &trust, qint64 bytesEach)
        : m_port(port)
        , m_tls(tls)
        , m_trust(trust)
        , m_bytesEach(bytesEach)
    {
    }
    // Atomic because client sockets increment it on their thread while run()'s check timer reads
    // it on the main thread.
    std::atomic<int> failed{0};

    void start()
    {
        for (int i = 0; i < kClients; ++i) {
            auto *s = new QSslSocket(this);
            // The counter lives in a shared_ptr so every copy of this socket's feed lambda
            // advances the same total.
            auto sent = std::make_shared<qint64>(0);
            const auto feed = [this, s, sent] {
                // Writes 64 KiB pieces until this socket has sent its share or unsentBytes reaches
                // kInFlight; with 8 MiB each and 8 MiB minus 10 KiB sent, the last write is 10
                // KiB.
                while (*sent < m_bytesEach && unsentBytes(s) < kInFlight) {
                    const qint64 n = std::min(kChunk, m_bytesEach - *sent);
                    s->write(m_payload.constData(), n);
                    *sent += n;
                }
            };
            connect(s, &QSslSocket::bytesWritten, this, feed);
            // feed hangs on both write signals, so it refills on whichever one the socket emits.
            connect(s, &QSslSocket::encryptedBytesWritten, this, feed);
            connect(s, &QAbstractSocket::errorOccurred, this, [this, s] {
                std::fprintf(stderr, "client: %s\n", qPrintable(s->errorString()));
                ++failed;
            });
            // Writing starts on encrypted for TLS and on connected for plain TCP.
            if (m_tls) {
                connect(s, &QSslSocket::encrypted, this, feed);
                s->setSslConfiguration(m_trust);
                s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
            } else {
                connect(s, &QSslSocket::connected, this, feed);
                s->connectToHost(QStringLiteral("127.0.0.1"), m_port);
            }
        }
    }

private:
    const quint16 m_port;
    const bool m_tls;
    const QSslConfiguration m_trust;
    const qint64 m_bytesEach;
    const QByteArray m_payload = QByteArray(kChunk, 'x');
};

struct Result
{
    double seconds = 0;
    double mbPerSecond = 0;
    double cpuPerMb = 0; // processor seconds of the whole process per MB
    bool complete = false;
};

// received is only touched by the lambda below, which runs on the main thread where the server
// lives.
Result run(bool tls, const QSslConfiguration &serverTls, const QSslConfiguration &trust, qint64 bytesEach)
{
    myTcpServer server;
    server.SetMaxConnections(kClients);
    // The plain run passes a default-constructed configuration.
    server.SetTlsConfiguration(tls ? serverTls : QSslConfiguration());
    // Port 0 lets the system pick; serverPort() reads it back for the clients.
    server.listen(QHostAddress::Any, 0);
    qint64 received = 0;
    const qint64 total = bytesEach * kClients;
    QObject::connect(&server, &myTcpServer::ClientReadData, &server,
                     [&](int id, const QString &, int) { received += server.ReadAll(id).size(); });

    QThread thread;
    Clients clients(server.serverPort(), tls, trust, bytesEach);
    // Clients is moved before the thread starts, so its slots and the sockets it parents run on
    // that thread.
    clients.moveToThread(&thread);
    thread.start();

    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    // Posted to clients' thread, so the sockets are created there.
    QMetaObject::invokeMethod(&clients, [&clients] { clients.start(); });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (received >= total || clients.failed > 0 || clock.elapsed() > 300000)
            QCoreApplication::exit();
    });
    check.start(5);
    QCoreApplication::exec();
    Result r;
    r.seconds = clock.elapsed() / 1000.0;
    // A run counts as complete only if exactly every client's share arrived.
    r.complete = received == total;
    // MB here is 1e6 bytes: 10 clients of 8 MiB, 83.9 MB, in 2 s gives 41.9 MB/s.
    r.mbPerSecond = received / 1e6 / r.seconds;
    r.cpuPerMb = (cpuSeconds() - cpuBefore) / (received / 1e6);
    // The sockets are deleted on their own thread, and the blocking call waits for it, before the
    // thread stops and clients and server leave scope.
    QMetaObject::invokeMethod(
        &clients, [&clients] { qDeleteAll(clients.children()); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Defaults are 8 MiB per client and 3 rounds; text that does not parse gives 0.
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 8;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    QTemporaryDir dir;
    if (!dir.isValid() || !makeCertificates(dir.path()))
        return 1;
    const TlsFiles::Server files = TlsFiles::server(dir.filePath(QStringLiteral("server.pem")),
                                                    dir.filePath(QStringLiteral("server.key")));
    if (files.configuration.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(files.error));
        return 1;
    }
    // The client keeps the default settings but trusts only the bench CA.
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem"))));

    std::vector<double> plain, tls;
    for (int i = 0; i < rounds; ++i) {
        for (bool useTls : {false, true}) {
            const Result r = run(useTls, files.configuration, trust, mib * 1024 * 1024);
            std::printf("%-5s %d clients x %lld MiB: %.2f s, %.1f MB/s in all, %.3f CPU s per MB%s\n",
                        useTls ? "TLS" : "plain", kClients, mib, r.seconds, r.mbPerSecond, r.cpuPerMb,
                        r.complete ? "" : " (INCOMPLETE)");
            std::fflush(stdout);
            // An incomplete run ends the program with 1 before any median is printed.
            if (!r.complete)
                return 1;
            (useTls ? tls : plain).push_back(r.mbPerSecond);
        }
    }
    std::sort(plain.begin(), plain.end());
    std::sort(tls.begin(), tls.end());
    // The median is the element at size/2: index 1 of three sorted rounds, the upper middle for an
    // even count.
    const double plainMedian = plain[plain.size() / 2];
    const double tlsMedian = tls[tls.size() / 2];
    std::printf("median: plain %.1f MB/s, TLS %.1f MB/s, TLS/plain %.0f %%\n", plainMedian, tlsMedian,
                100.0 * tlsMedian / plainMedian);
    return 0;
}
