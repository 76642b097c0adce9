// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSslSocket>
#include <QString>
#include <QTimer>

// The socket of one connection accepted by myTcpServer. Its notifications carry the client's ID and
// peer but no bytes: the receiver fetches them through the server. A server that speaks TLS has it
// encrypt; otherwise it is a plain TCP socket.
class myTcpClient : public QSslSocket
{
    Q_OBJECT
public:
    myTcpClient(int clientID, QObject *parent);
    ~myTcpClient() override;

    int clientID;

    // The most one notification carries; the rest stays in the system's buffer (the peer is slowed
    // by TCP, nothing is lost) and comes with the next notifications, in order. One notification per
    // merge wait makes this the rate a client can reach, about 2 MB/s here. What it costs the page
    // grows with it only where every byte is touched (decoding text, about 1 ms for 256 KiB): the
    // page shows no more of a read than its area holds.
    static constexpr qint64 kMaxReadBytes = 256 * 1024;

    // A peer that vanished without closing (unplugged, powered off) is found by the system's probes
    // and its connection ends; a live idle peer answers them and keeps its connection. The first
    // probe goes after this long without traffic, then one every interval, and the connection ends
    // after the given number of unanswered ones: a dead peer is freed in about two minutes.
    static constexpr int kKeepAliveIdleSeconds = 60;
    static constexpr int kKeepAliveIntervalSeconds = 10;
    static constexpr int kKeepAliveProbes = 6;
    void probeWhileIdle();

    // Asks for this socket to be destroyed once control is back in the event loop.
    void release();

    // The peer as it was when the connection was accepted (an IPv4 peer by its IPv4 address also
    // when it came through the IPv6 side); it stays known after the socket closed.
    QString peerIP() const { return m_peerIP; }
    int peerPortNumber() const { return m_peerPort; }
    void rememberPeer();

signals:
    void ClientReadData(int clientID, QString IP, int Port);
    void ClientDisConnect(int clientID, QString IP, int Port);

public slots:
    void ReadData();
    void DisConnect();

private:
    QTimer m_mergeWait; // from the first bytes of a burst until they are reported
    QString m_peerIP;
    int m_peerPort = 0;
};
