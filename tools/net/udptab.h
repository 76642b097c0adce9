// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/net/netlog.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QWidget>

class AnswerPanel;
class QTimer;
class QUdpSocket;

class SettingsStore;

namespace Ui {
class UdpTab;
}

// The UDP page: one local port, datagrams to any target, targets remembered for picking again.
class UdpTab : public QWidget
{
    Q_OBJECT
public:
    // With a store, what the user sets in the page is kept between runs.
    explicit UdpTab(SettingsStore *settings = nullptr, QWidget *parent = nullptr);
    ~UdpTab() override;

    QUdpSocket *socket() const { return udpSocket; }

    // One pass over the socket reads at most this many datagrams or bytes (it ends with the datagram
    // that reaches the byte bound); the window is served before the next pass. A pass of 16-byte
    // datagrams takes about 1 ms.
    static constexpr int kMaxDatagramsPerPass = 512;
    static constexpr qint64 kMaxBytesPerPass = 256 * 1024;

    // Everything read from the port since it was last opened, shown or not.
    qint64 receivedDatagrams() const { return m_receivedDatagrams; }
    qint64 receivedBytes() const { return m_receivedBytes; }

    // Connected to the list's index signal by hand: the text overload of that signal is deprecated.
    void on_udp_send_obj_currentIndexChanged(const QString &text);

public slots:
    void on_udp_link_clicked();
    void on_udp_send_clicked();
    void on_udp_rx_clean_clicked();
    void on_udp_tx_clean_clicked();
    void UdpReadData();
    void UdpReadError(QAbstractSocket::SocketError error);

    // The interfaces the open port has joined its multicast group on.
    QList<QNetworkInterface> joinedInterfaces() const { return m_joinedOn; }

private:
    bool openPort();
    void closePort();
    void joinGroup();
    void sendTo(const QHostAddress &address, quint16 port);
    // Sends one datagram: the head of its echo, or a null head when the system refused it. Typed
    // sends and rule replies both go this way.
    QString writeDatagram(const QByteArray &bytes, const QHostAddress &address, quint16 port);
    void readPass();
    void showWaiting();
    void showCounts();

    Ui::UdpTab *ui;
    QUdpSocket *udpSocket;
    NetLog *m_log;
    AnswerPanel *m_answers;
    QTimer *m_nextPass;
    // Datagrams read while the area still held back the last batch. The notice that stands for the
    // dropped ones needs a place of its own in the area.
    NewestParagraphs m_waiting{NetLog::kAreaParagraphs - 1, NetLog::kAreaChars - 256};
    qint64 m_receivedDatagrams = 0;
    qint64 m_receivedBytes = 0;
    QHostAddress m_group; // the multicast group joined while open; null: none
    QList<QNetworkInterface> m_joinedOn;
};
