// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class AnswerPanel;
class myTcpServer;
class NetLog;

class SettingsStore;

namespace Ui {
class TcpServerTab;
}

// The TCP server page: listens for several clients and exchanges text or hex bytes with them.
class TcpServerTab : public QWidget
{
    Q_OBJECT
public:
    // With a store, what the user sets in the page is kept between runs.
    explicit TcpServerTab(SettingsStore *settings = nullptr, QWidget *parent = nullptr);
    ~TcpServerTab() override;

    myTcpServer *server() const { return m_server; }

public slots:
    void on_tcp_server_link_clicked();
    void on_tcp_server_send_clicked();
    void on_tcp_server_rx_clean_clicked();
    void on_tcp_server_tx_clean_clicked();
    void ClientConnect(int clientID, QString IP, int Port);
    void ClientDisConnect(int clientID, QString IP, int Port);
    void ReadClientData(int clientID, QString IP, int Port);

private:
    // Hands bytes to the client at that index of the list; false, with the refusal said, when the
    // client has not taken what it was sent before.
    bool sendToClient(int index, const QByteArray &bytes);
    // The head of a send's echo, naming whom it went to ("To [address:port]", "To 广播").
    QString echoHead(const QString &to) const;

    Ui::TcpServerTab *ui;
    myTcpServer *m_server;
    NetLog *m_log;
    AnswerPanel *m_answers;
};
