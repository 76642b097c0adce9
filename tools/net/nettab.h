// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/toolpage.h"

#include <QWidget>

class QTabWidget;
class SettingsStore;
class TcpClientTab;
class TcpServerTab;
class UdpTab;

// The network assistant: TCP server, TCP client and UDP pages.
class NetTab : public QWidget, public ToolPage
{
    Q_OBJECT
public:
    // With a store, what the user sets in the three pages is kept between runs.
    explicit NetTab(SettingsStore *settings = nullptr, QWidget *parent = nullptr);

    TcpServerTab *tcpServerTab() const { return m_server; }
    TcpClientTab *tcpClientTab() const { return m_client; }
    UdpTab *udpTab() const { return m_udp; }

private:
    QTabWidget *m_tabs;
    TcpServerTab *m_server;
    TcpClientTab *m_client;
    UdpTab *m_udp;
};
