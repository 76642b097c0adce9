// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractSocket>
#include <QWidget>

class AnswerPanel;
class NetLog;
class QSslError;
class QSslSocket;
class QTcpSocket;
class QTimer;

class SettingsStore;

namespace Ui {
class TcpClientTab;
}

// The TCP client page: one connection to a server, text or hex both ways.
class TcpClientTab : public QWidget
{
    Q_OBJECT
public:
    // With a store, what the user sets in the page is kept between runs.
    explicit TcpClientTab(SettingsStore *settings = nullptr, QWidget *parent = nullptr);
    ~TcpClientTab() override;

    QSslSocket *socket() const { return tcpClientSocket; }

public slots:
    void on_tcp_client_link_clicked();
    void on_tcp_client_send_clicked();
    void on_tcp_client_rx_clean_clicked();
    void on_tcp_client_tx_clean_clicked();
    void ClientReadData();
    void ClientReadError(QAbstractSocket::SocketError error);

private:
    void connectToServer();
    void enterConnectedState();
    void connectionMade();
    void disconnectFromServer();
    void closedAsAsked();
    void leaveConnectedState();
    void showVerificationFailures(const QList<QSslError> &errors);
    // Queues bytes for the server within the unsent bound: the head of their echo, or a null head
    // once the refusal has been said. Typed sends and rule replies both go this way.
    QString writeToServer(const QByteArray &bytes);

    Ui::TcpClientTab *ui;
    QSslSocket *tcpClientSocket; // plain TCP unless the page speaks TLS
    NetLog *m_log;
    AnswerPanel *m_answers;
    // The user asked to disconnect and the socket has not closed yet.
    bool m_disconnectAsked = false;
    // Runs while a disconnect click waits for the socket to close.
    QTimer *m_disconnectWait;
    QTimer *m_connectWait; // from a connect click until the connection is made, at most kConnectWaitMs
    QString m_host;        // the server as named for the attempt under way
};
