// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/mytcpserver.h"
#include "loopback.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>

using ClientPtr = std::unique_ptr<QTcpSocket>;

class TestMyTcpServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connectionLimit_data();
    void connectionLimit();
    void loweringTheLimitKeepsConnectedClients();
    void burstInPiecesIsReadOnce();
    void floodComesInBoundedReadsInOrder();
    void clientsFromOneHostAreToldApartByID();
    void departedClientIsForgotten();
    void lastBytesBeforeCloseAreReported();
    void leavingDuringTheMergeWait();
    void closeAllClient_data();
    void closeAllClient();
    void acceptedConnectionsProbeAnIdlePeer();

private:
    // Connects a client and waits until the server has heard of it (or has refused it).
    ClientPtr connectClient();
    int liveSockets() const { return m_server->findChildren<myTcpClient *>().size(); }

    myTcpServer *m_server = nullptr;
    QSignalSpy *m_connects = nullptr;
    QSignalSpy *m_leaves = nullptr;
    int m_expectedConnects = 0;
};

void TestMyTcpServer::init()
{
    m_server = new myTcpServer;
    QVERIFY(m_server->listen(loopback::address(), 0));
    m_connects = new QSignalSpy(m_server, &myTcpServer::ClientConnect);
    m_leaves = new QSignalSpy(m_server, &myTcpServer::ClientDisConnect);
    m_expectedConnects = 0;
}

void TestMyTcpServer::cleanup()
{
    delete m_connects;
    delete m_leaves;
    delete m_server;
}

ClientPtr TestMyTcpServer::connectClient()
{
    ClientPtr client = loopback::connectTo(m_server->serverPort());
    // The server side runs once the event loop sees the connection: a refusal shows as the peer's
    // connection ending, an acceptance as one more connect notification.
    const int before = m_connects->count();
    QElapsedTimer timer;
    timer.start();
    while (client && timer.elapsed() < 3000 && m_connects->count() == before &&
           client->state() == QAbstractSocket::ConnectedState)
        QTest::qWait(5);
    return client;
}

void TestMyTcpServer::connectionLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("accepted");
    QTest::newRow("default limit, eleventh refused") << -1 << 11 << 10;
    QTest::newRow("limit 0 refuses everyone") << 0 << 2 << 0;
    QTest::newRow("limit 3") << 3 << 5 << 3;
}

void TestMyTcpServer::connectionLimit()
{
    QFETCH(int, limit);
    QFETCH(int, attempts);
    QFETCH(int, accepted);
    if (limit >= 0)
        m_server->SetMaxConnections(limit);
    std::vector<ClientPtr> clients;
    for (int i = 0; i < attempts; ++i) {
        clients.push_back(connectClient());
        QVERIFY(clients.back());
    }
    QCOMPARE(m_connects->count(), accepted);
    QCOMPARE(m_server->clientCount(), accepted);
    // The refused peers saw their connection accepted and closed at once; nobody was told.
    for (int i = accepted; i < attempts; ++i)
        QTRY_COMPARE(clients[i]->state(), QAbstractSocket::UnconnectedState);
    QTest::qWait(150);
    for (int i = 0; i < accepted; ++i)
        QCOMPARE(clients[i]->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_leaves->count(), 0);
    QTRY_COMPARE(liveSockets(), accepted);
}

void TestMyTcpServer::loweringTheLimitKeepsConnectedClients()
{
    std::vector<ClientPtr> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connectClient());
    QCOMPARE(m_server->clientCount(), 3);
    m_server->SetMaxConnections(1);
    ClientPtr late = connectClient();
    QVERIFY(late);
    QTRY_COMPARE(late->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_server->clientCount(), 3);
    for (auto &c : clients)
        QCOMPARE(c->state(), QAbstractSocket::ConnectedState);
    // Those still connected keep working.
    clients[2]->write("still here");
    QSignalSpy data(m_server, &myTcpServer::ClientReadData);
    QTRY_COMPARE(data.count(), 1);
    QCOMPARE(m_server->ReadAll(data.at(0).at(0).toInt()), QByteArray("still here"));
}

void TestMyTcpServer::burstInPiecesIsReadOnce()
{
    ClientPtr client = connectClient();
    QVERIFY(client);
    QList<QByteArray> reads;
    QElapsedTimer sinceFirstPiece;
    qint64 notifiedAfter = -1;
    connect(m_server, &myTcpServer::ClientReadData, this, [&](int id, QString, int) {
        notifiedAfter = sinceFirstPiece.elapsed();
        reads << m_server->ReadAll(id);
    });
    // The peer must not share our event loop (the merge wait would hold it): it writes from a thread.
    const int fd = int(client->socketDescriptor());
    sinceFirstPiece.start();
    std::atomic<int> sent{0};
    std::thread peer([fd, &sent] {
        for (const char *piece : {"AB", "CD", "EF"}) {
            sent += int(::send(fd, piece, 2, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QTRY_COMPARE(reads.size(), 1);
    peer.join();
    QCOMPARE(sent.load(), 6);
    QTest::qWait(300);
    QCOMPARE(reads, QList<QByteArray>{"ABCDEF"});
    // The notification waits for the burst; it cannot come before the merge wait is over.
    QVERIFY2(notifiedAfter >= 90, qPrintable(QString::number(notifiedAfter)));
}

void TestMyTcpServer::floodComesInBoundedReadsInOrder()
{
    ClientPtr client = connectClient();
    QVERIFY(client);
    // Several reads' worth, whatever the cap.
    QByteArray flood;
    for (int i = 0; flood.size() < qMax<qint64>(300 * 1024, 4 * myTcpClient::kMaxReadBytes); ++i)
        flood += QByteArray::number(i) + ',';
    QList<QByteArray> reads;
    QStringList events;
    connect(m_server, &myTcpServer::ClientReadData, this, [&](int id, QString, int) {
        reads << m_server->ReadAll(id);
        events << QStringLiteral("data");
    });
    connect(m_server, &myTcpServer::ClientDisConnect, this, [&](int, QString, int) { events << "left"; });
    // Written at once and closed: most of it is still in the system's buffers when the peer is gone.
    const int fd = int(client->socketDescriptor());
    std::thread peer([fd, &flood] {
        for (qint64 done = 0; done < flood.size();) {
            const ssize_t n = ::send(fd, flood.constData() + done, size_t(flood.size() - done), 0);
            if (n <= 0)
                return;
            done += n;
        }
        ::shutdown(fd, SHUT_WR);
    });
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("left")), 20000);
    peer.join();
    QCOMPARE(reads.join(), flood);
    QCOMPARE(events.last(), QStringLiteral("left"));
    QVERIFY(reads.size() >= flood.size() / myTcpClient::kMaxReadBytes);
    for (const QByteArray &read : reads)
        QVERIFY2(read.size() <= myTcpClient::kMaxReadBytes, qPrintable(QString::number(read.size())));
}

void TestMyTcpServer::clientsFromOneHostAreToldApartByID()
{
    ClientPtr a = connectClient();
    ClientPtr b = connectClient();
    QCOMPARE(m_connects->count(), 2);
    const int idA = m_connects->at(0).at(0).toInt();
    const int idB = m_connects->at(1).at(0).toInt();
    QVERIFY(idA != 0 && idB != 0 && idA != idB);
    QCOMPARE(m_connects->at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_connects->at(1).at(1).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_connects->at(0).at(2).toInt(), int(a->localPort()));
    QCOMPARE(m_connects->at(1).at(2).toInt(), int(b->localPort()));

    QSignalSpy data(m_server, &myTcpServer::ClientReadData);
    a->write("from a");
    b->write("from b");
    QTRY_COMPARE(data.count(), 2);
    QCOMPARE(m_server->ReadAll(idA), QByteArray("from a"));
    QCOMPARE(m_server->ReadAll(idB), QByteArray("from b"));

    m_server->SendData(idB, "to b");
    QCOMPARE(loopback::readFor(b.get(), 4), QByteArray("to b"));
    QCOMPARE(loopback::readFor(a.get(), 1, 200), QByteArray());
}

void TestMyTcpServer::departedClientIsForgotten()
{
    ClientPtr client = connectClient();
    const quint16 port = client->localPort();
    const int id = m_connects->at(0).at(0).toInt();
    client->disconnectFromHost();
    QTRY_COMPARE(m_leaves->count(), 1);
    QCOMPARE(m_leaves->at(0), (QList<QVariant>{id, QStringLiteral("127.0.0.1"), int(port)}));
    QCOMPARE(m_server->clientCount(), 0);
    QCOMPARE(m_server->ReadAll(id), QByteArray());
    m_server->SendData(id, "nobody"); // must simply do nothing
    // The socket goes once its handlers are over; a quiet server holds none.
    QTRY_COMPARE(liveSockets(), 0);
}

void TestMyTcpServer::lastBytesBeforeCloseAreReported()
{
    ClientPtr client = connectClient();
    QStringList events;
    connect(m_server, &myTcpServer::ClientReadData, this,
            [&](int id, QString, int) { events << "data:" + QString::fromLatin1(m_server->ReadAll(id)); });
    connect(m_server, &myTcpServer::ClientDisConnect, this, [&](int, QString, int) { events << "left"; });
    client->write("bye");
    client->disconnectFromHost();
    QTRY_COMPARE(events.size(), 2);
    QTest::qWait(200); // the merge wait that started with the data must not report it again
    QCOMPARE(events, (QStringList{"data:bye", "left"}));
}

void TestMyTcpServer::leavingDuringTheMergeWait()
{
    // A client leaves while its data waits, and a new connection comes in during the same wait:
    // the departed socket must survive until its wait is over, and say nothing for the newcomer.
    ClientPtr first = connectClient();
    const int firstID = m_connects->at(0).at(0).toInt();
    QList<int> reported;
    connect(m_server, &myTcpServer::ClientReadData, this, [&](int id, QString, int) {
        reported << id;
        m_server->ReadAll(id);
    });
    first->write("x");
    first->flush();
    QTest::qWait(20);
    first->abort();
    QTRY_COMPARE(m_leaves->count(), 1);
    ClientPtr second = connectClient();
    QVERIFY(second);
    QCOMPARE(m_server->clientCount(), 1);
    QTest::qWait(250);
    // At most the early report of the departing client's byte, never one under the newcomer's ID.
    const int secondID = m_connects->at(1).at(0).toInt();
    QVERIFY(reported.size() <= 1);
    if (!reported.isEmpty())
        QCOMPARE(reported.at(0), firstID);
    QVERIFY(!reported.contains(secondID) || secondID == firstID);
    if (secondID == firstID)
        QVERIFY(reported.size() <= 1);
    QTRY_COMPARE(liveSockets(), 1);
}

void TestMyTcpServer::closeAllClient_data()
{
    QTest::addColumn<int>("unsentBytes");
    QTest::newRow("idle clients") << 0;
    QTest::newRow("a client with unsent data") << 8 * 1024 * 1024;
}

void TestMyTcpServer::closeAllClient()
{
    QFETCH(int, unsentBytes);
    std::vector<ClientPtr> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connectClient());
    QCOMPARE(m_server->clientCount(), 3);
    const QList<int> ids = m_server->clientIDs();
    if (unsentBytes > 0)
        m_server->SendData(ids.at(1), QByteArray(unsentBytes, 'u')); // still queued when we close

    m_server->CloseAllClient();
    QCOMPARE(m_server->clientCount(), 0);
    QCOMPARE(m_leaves->count(), 3);
    QList<int> left;
    for (const auto &args : *m_leaves)
        left << args.at(0).toInt();
    QCOMPARE(left, ids);
    for (auto &c : clients)
        QTRY_COMPARE(c->state(), QAbstractSocket::UnconnectedState);
    QTest::qWait(100);
    QCOMPARE(m_leaves->count(), 3); // each reported once, whatever the sockets say afterwards
    QTRY_COMPARE(liveSockets(), 0);
}

void TestMyTcpServer::acceptedConnectionsProbeAnIdlePeer()
{
    // As the GPS page runs it: one client only, which a dead device must not keep for ever.
    m_server->SetMaxConnections(1);
    ClientPtr client = connectClient();
    QVERIFY(client);
    QCOMPARE(m_connects->count(), 1);
    const int fd = m_connects->at(0).at(0).toInt();
    struct Option
    {
        int level;
        int name;
        int expected;
        const char *what;
    };
    const Option options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
        {IPPROTO_TCP, TCP_KEEPIDLE, myTcpClient::kKeepAliveIdleSeconds, "TCP_KEEPIDLE"},
        {IPPROTO_TCP, TCP_KEEPINTVL, myTcpClient::kKeepAliveIntervalSeconds, "TCP_KEEPINTVL"},
        {IPPROTO_TCP, TCP_KEEPCNT, myTcpClient::kKeepAliveProbes, "TCP_KEEPCNT"},
    };
    for (const Option &o : options) {
        int value = -1;
        socklen_t size = sizeof value;
        QVERIFY2(::getsockopt(fd, o.level, o.name, &value, &size) == 0, o.what);
        QVERIFY2(value == o.expected, qPrintable(QStringLiteral("%1 = %2").arg(o.what).arg(value)));
    }
    // Given up on within a few minutes of the peer going silent for good.
    const int deadAfter = myTcpClient::kKeepAliveIdleSeconds +
                          myTcpClient::kKeepAliveIntervalSeconds * myTcpClient::kKeepAliveProbes;
    QVERIFY2(deadAfter <= 5 * 60, qPrintable(QString::number(deadAfter)));
}

QTEST_MAIN(TestMyTcpServer)
#include "tst_mytcpserver.moc"
