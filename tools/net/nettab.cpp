// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/nettab.h"

#include "common/settingsstore.h"

#include "tools/net/tcpclienttab.h"
#include "tools/net/tcpservertab.h"
#include "tools/net/udptab.h"

#include <QTabWidget>
#include <QVBoxLayout>

NetTab::NetTab(SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("tab_11"));
    m_tabs->setObjectName(QStringLiteral("tabWidget_4"));
    auto *layout = new QVBoxLayout(this);
    // With zero margins, the tab widget fills this page edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // Set up in this order: server, client, then UDP.
    m_server = new TcpServerTab(settings);
    m_client = new TcpClientTab(settings);
    m_udp = new UdpTab(settings);
    // The pages are created without a parent; addTab reparents each one to the tab widget.
    m_tabs->addTab(m_server, tr("TCP服务器"));
    m_tabs->addTab(m_client, tr("TCP客户端"));
    m_tabs->addTab(m_udp, tr("UDP"));
    m_tabs->setCurrentIndex(0);
    // The server page is current by default. The "net" group registers the tab widget under
    // "page", so a stored choice of page can replace that default.
    SettingsGroup(settings, QStringLiteral("net")).add("page", m_tabs);
}
