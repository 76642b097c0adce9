// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/boundedwrite.h"
#include "common/mytcpclient.h"

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

// A TCP server for several clients, each known by an ID (its socket descriptor). The notifications
// say which client has news; data is fetched with ReadAll(clientID).
class myTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit myTcpServer(QObject *parent = nullptr);

    // Applies to connections accepted from now on; clients already connected stay.
    void SetMaxConnections(int n);
    // From now on every accepted connection must complete a TLS handshake with this configuration
    // (its certificate and private key) before it counts as a client; a null configuration accepts
    // plain TCP again.
    void SetTlsConfiguration(const QSslConfiguration &configuration);
    bool speaksTls() const { return !TlsConfiguration.isNull(); }
    // How long a connection may take to complete its TLS handshake before it is dropped.
    static constexpr int kHandshakeMs = 10000;
    // Queues the bytes for the client. Refused (false, nothing queued) when the client is unknown
    // or when its unsent bytes would pass the bound: a peer that never reads cannot make the
    // program hold more than that for it.
    bool SendData(int clientID, const QByteArray &data);
    void SetMaxPendingBytes(qint64 bytes) { MaxPendingBytes = bytes; }
    qint64 maxPendingBytes() const { return MaxPendingBytes; }
    // Bytes queued for the client that the system has not taken yet.
    qint64 PendingBytes(int clientID) const;
    QByteArray ReadAll(int clientID);
    // Closes every client; each is reported once through ClientDisConnect.
    void CloseAllClient();

    int clientCount() const { return ClientCount; }
    QList<int> clientIDs() const { return ClientIDList; }

signals:
    void ClientReadData(int clientID, QString IP, int Port);
    void ClientConnect(int clientID, QString IP, int Port);
    void ClientDisConnect(int clientID, QString IP, int Port);
    // A connection that did not complete its TLS handshake; it never became a client.
    void HandshakeFailed(QString IP, int Port, QString reason);

public slots:
    void DisConnect(int clientID, QString IP, int Port);
    void ClientReadData_slots(int clientID, QString IP, int Port);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    myTcpClient *clientOf(int clientID) const;
    bool isStale(int clientID) const;
    void removeClient(int clientID, const QString &IP, int Port);
    void admit(myTcpClient *client);
    void startHandshake(myTcpClient *client);

    QList<myTcpClient *> ClientList;
    QList<int> ClientIDList;
    int ClientCount = 0;
    int MaxClients = 10;
    qint64 MaxPendingBytes = kMaxUnsentBytes;
    QSslConfiguration TlsConfiguration; // null: plain TCP
    QList<myTcpClient *> Handshaking;   // accepted, TLS handshake not done yet
};
