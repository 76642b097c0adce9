// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractSocket>
#include <QWidget>

class NetLog;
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

    // Connected to the list's index signal by hand: the text overload of that signal is deprecated.
    void on_udp_send_obj_currentIndexChanged(const QString &text);

public slots:
    void on_udp_link_clicked();
    void on_udp_send_clicked();
    void on_udp_rx_clean_clicked();
    void on_udp_tx_clean_clicked();
    void UdpReadData();
    void UdpReadError(QAbstractSocket::SocketError error);

private:
    Ui::UdpTab *ui;
    QUdpSocket *udpSocket;
    NetLog *m_log;
};
