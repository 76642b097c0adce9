// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

// Peers on 127.0.0.1 that the tests drive by hand.
namespace loopback {

inline const QHostAddress &address()
{
    static const QHostAddress a(QHostAddress::LocalHost);
    return a;
}

// A TCP port nobody listens on at the moment.
inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(address(), 0);
    return probe.serverPort();
}

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(address(), 0);
    return probe.localPort();
}

// A connected client, or null when the connection did not come up within the time.
inline std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(address(), port);
    if (!socket->waitForConnected(3000))
        return nullptr;
    return socket;
}

// Everything a peer receives within the time, stopping early once `expected` bytes are in.
inline QByteArray readFor(QAbstractSocket *socket, int expected, int timeoutMs = 3000)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < expected && timer.elapsed() < timeoutMs) {
        QTest::qWait(10);
        got += socket->readAll();
    }
    return got;
}

// The datagrams a peer receives within the time, stopping early once `expected` are in.
inline QList<QByteArray> readDatagrams(QUdpSocket *socket, int expected, int timeoutMs = 3000)
{
    QList<QByteArray> got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < expected && timer.elapsed() < timeoutMs) {
        QTest::qWait(10);
        while (socket->hasPendingDatagrams())
            got << socket->receiveDatagram().data();
    }
    return got;
}

} // namespace loopback
