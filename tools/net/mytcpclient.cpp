// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/mytcpclient.h"

#include "common/wait.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <utility>

namespace {

// Long enough for a burst sent in pieces to be read in one go, short enough to feel immediate.
const int kMergeWaitMs = 100;

} // namespace

myTcpClient::HandlerScope::HandlerScope(myTcpClient *client)
    : m_client(client)
{
    ++m_client->m_runningHandlers;
}

myTcpClient::HandlerScope::~HandlerScope()
{
    if (--m_client->m_runningHandlers == 0 && m_client->m_released)
        m_client->deleteLater();
}

myTcpClient::myTcpClient(int clientID, QObject *parent)
    : QTcpSocket(parent)
    , clientID(clientID)
{
    setReadBufferSize(kMaxReadBytes);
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
    m_peerIP = peerAddress().toString();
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
    if (m_released)
        return;
    m_released = true;
    // deleteLater also waits for the socket's own code around the signal to unwind.
    if (m_runningHandlers == 0)
        deleteLater();
}

void myTcpClient::ReadData()
{
    // Data arriving during the wait is read with the rest; it needs no notification of its own.
    if (m_waiting)
        return;
    HandlerScope scope(this);
    m_waiting = true;
    waitProcessingEvents(kMergeWaitMs);
    m_waiting = false;
    emit ClientReadData(clientID, m_peerIP, m_peerPort);
}

void myTcpClient::DisConnect()
{
    HandlerScope scope(this);
    emit ClientDisConnect(clientID, m_peerIP, m_peerPort);
}
