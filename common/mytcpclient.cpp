// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/mytcpclient.h"

#include "common/netaddress.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <utility>

namespace {

// Long enough for a burst sent in pieces to be read in one go, short enough to feel immediate.
const int kMergeWaitMs = 100;

} // namespace

myTcpClient::myTcpClient(int clientID, QObject *parent)
    : QSslSocket(parent)
    , clientID(clientID)
{
    setReadBufferSize(kMaxReadBytes);
    m_mergeWait.setSingleShot(true);
    m_mergeWait.setInterval(kMergeWaitMs);
    connect(&m_mergeWait, &QTimer::timeout, this,
            [this] { emit ClientReadData(this->clientID, m_peerIP, m_peerPort); });
    connect(this, &QTcpSocket::readyRead, this, &myTcpClient::ReadData);
    connect(this, &QTcpSocket::disconnected, this, &myTcpClient::DisConnect);
}

myTcpClient::~myTcpClient()
{
    // The base class aborts a still-open connection and signals it; this part is gone by then.
    disconnect(this, nullptr, nullptr, nullptr);
}

void myTcpClient::rememberPeer()
{
    m_peerIP = addressText(peerAddress());
    m_peerPort = peerPort();
}

void myTcpClient::probeWhileIdle()
{
    setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Qt only switches probing on; the system's own times (two hours before the first probe) would
    // keep a dead peer's connection for over two hours.
    const int fd = int(socketDescriptor());
    for (const auto &option : {std::make_pair(TCP_KEEPIDLE, kKeepAliveIdleSeconds),
                               std::make_pair(TCP_KEEPINTVL, kKeepAliveIntervalSeconds),
                               std::make_pair(TCP_KEEPCNT, kKeepAliveProbes)})
        ::setsockopt(fd, IPPROTO_TCP, option.first, &option.second, sizeof option.second);
}

void myTcpClient::release()
{
    // Nobody listens for it any more; deleteLater waits for the socket's own code around the signal
    // that brought us here to unwind.
    m_mergeWait.stop();
    deleteLater();
}

void myTcpClient::ReadData()
{
    // Data arriving during the wait is read with the rest; it needs no notification of its own.
    if (!m_mergeWait.isActive())
        m_mergeWait.start();
}

void myTcpClient::DisConnect()
{
    emit ClientDisConnect(clientID, m_peerIP, m_peerPort);
}
