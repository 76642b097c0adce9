// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/mytcpserver.h"

#include <QTimer>

#include <unistd.h>

myTcpServer::myTcpServer(QObject *parent)
    : QTcpServer(parent)
{
}

void myTcpServer::SetMaxConnections(int n)
{
    MaxClients = n;
}

void myTcpServer::SetTlsConfiguration(const QSslConfiguration &configuration)
{
    TlsConfiguration = configuration;
}

void myTcpServer::incomingConnection(qintptr socketDescriptor)
{
    const int id = int(socketDescriptor);
    auto *client = new myTcpClient(id, this);
    if (!client->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        // The socket did not take the descriptor over, so it is still ours to close.
        ::close(int(socketDescriptor));
        delete client;
        return;
    }
    client->rememberPeer();
    // The GPS page takes one client only: a device that died while connected must not hold that
    // place for ever.
    client->probeWhileIdle();
    // Connections still shaking hands hold their places too.
    if (ClientCount + Handshaking.size() >= MaxClients) {
        // Accepted and closed at once: the peer sees the connection end, nobody here hears of it.
        client->close();
        client->release();
        return;
    }
    if (speaksTls())
        startHandshake(client);
    else
        admit(client);
}

void myTcpServer::startHandshake(myTcpClient *client)
{
    // Until the handshake is done the connection is nobody's client: it reports nothing, and one
    // that fails or stalls goes without a word to the page but the reason.
    Handshaking.append(client);
    const auto fail = [this, client](const QString &reason) {
        if (!Handshaking.removeOne(client))
            return;
        disconnect(client, nullptr, this, nullptr);
        emit HandshakeFailed(client->peerIP(), client->peerPortNumber(), reason);
        client->abort();
        client->release();
    };
    connect(client, &QSslSocket::encrypted, this, [this, client] {
        disconnect(client, &QAbstractSocket::errorOccurred, this, nullptr);
        Handshaking.removeOne(client);
        admit(client);
    });
    connect(client, &QAbstractSocket::errorOccurred, this, [client, fail] { fail(client->errorString()); });
    QTimer::singleShot(kHandshakeMs, client, [client, fail] {
        if (!client->isEncrypted())
            fail(tr("TLS握手超时"));
    });
    client->setSslConfiguration(TlsConfiguration);
    client->startServerEncryption();
}

void myTcpServer::admit(myTcpClient *client)
{
    // A handshake can end after the limit was lowered or the server stopped.
    if (ClientCount >= MaxClients || !isListening()) {
        client->abort();
        client->release();
        return;
    }
    const int id = client->clientID;
    connect(client, &myTcpClient::ClientReadData, this, &myTcpServer::ClientReadData_slots);
    connect(client, &myTcpClient::ClientDisConnect, this, &myTcpServer::DisConnect);
    emit ClientConnect(id, client->peerIP(), client->peerPortNumber());
    ClientList.append(client);
    ClientIDList.append(id);
    ++ClientCount;
    // Bytes that came with the end of the handshake were announced before anyone listened.
    if (client->bytesAvailable() > 0)
        client->ReadData();
}

myTcpClient *myTcpServer::clientOf(int clientID) const
{
    const int i = ClientIDList.indexOf(clientID);
    return i < 0 ? nullptr : ClientList.at(i);
}

bool myTcpServer::isStale(int clientID) const
{
    // A descriptor is reused by the system as soon as it is closed: a socket that left while it
    // waited must not speak for the new connection that now holds its number.
    auto *from = qobject_cast<myTcpClient *>(sender());
    return from && from != clientOf(clientID);
}

bool myTcpServer::SendData(int clientID, const QByteArray &data)
{
    myTcpClient *client = clientOf(clientID);
    return client && writeWithinBound(client, data, MaxPendingBytes);
}

qint64 myTcpServer::PendingBytes(int clientID) const
{
    const myTcpClient *client = clientOf(clientID);
    return client ? unsentBytes(client) : 0;
}

QByteArray myTcpServer::ReadAll(int clientID)
{
    myTcpClient *client = clientOf(clientID);
    return client ? client->readAll() : QByteArray();
}

void myTcpServer::CloseAllClient()
{
    // Connections still shaking hands were never announced: they go without a word.
    for (myTcpClient *client : qAsConst(Handshaking)) {
        disconnect(client, nullptr, this, nullptr);
        client->abort();
        client->release();
    }
    Handshaking.clear();
    while (ClientCount > 0) {
        myTcpClient *client = ClientList.first();
        const int id = ClientIDList.first();
        client->close();
        // A socket with unsent data only closes after writing it; stopping must not wait for that.
        if (ClientList.value(0) == client)
            client->abort();
        // Every socket state path above reports the disconnection; this is the last resort so
        // that the loop ends whatever the socket did.
        if (ClientList.value(0) == client)
            removeClient(id, client->peerIP(), client->peerPortNumber());
    }
}

void myTcpServer::DisConnect(int clientID, QString IP, int Port)
{
    if (!isStale(clientID))
        removeClient(clientID, IP, Port);
}

void myTcpServer::removeClient(int clientID, const QString &IP, int Port)
{
    const int i = ClientIDList.indexOf(clientID);
    if (i < 0)
        return;
    // A peer that sends and closes at once would lose its last bytes: they are still buffered,
    // but the merge wait only reports after the disconnection. Report them while still listed.
    if (ClientList.at(i)->bytesAvailable() > 0) {
        emit ClientReadData(clientID, IP, Port);
        // The receiver may have closed clients meanwhile.
        if (!ClientIDList.contains(clientID))
            return;
    }
    const int index = ClientIDList.indexOf(clientID);
    myTcpClient *client = ClientList.takeAt(index);
    ClientIDList.removeAt(index);
    --ClientCount;
    // Nothing refers to it any more; it goes once the socket's own code that reported this is done.
    client->release();
    emit ClientDisConnect(clientID, IP, Port);
}

void myTcpServer::ClientReadData_slots(int clientID, QString IP, int Port)
{
    if (ClientIDList.contains(clientID) && !isStale(clientID))
        emit ClientReadData(clientID, IP, Port);
}
