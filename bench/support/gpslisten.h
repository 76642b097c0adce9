// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/mytcpserver.h"
#include "tools/gps/gpstab.h"

#include <QComboBox>
#include <QHostAddress>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>

// Turns the GPS tab to its TCP source and starts listening on a free loopback port, as a user would
// through the tab's own controls. Returns the port, or 0 when the tab could not listen.
inline quint16 listenOnAFreePort(GpsTab &tab)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    tab.findChild<QComboBox *>(QStringLiteral("gps_com"))->setCurrentIndex(1);
    tab.findChild<QSpinBox *>(QStringLiteral("gps_tcp_port_s"))->setValue(port);
    tab.findChild<QPushButton *>(QStringLiteral("gps_tcp_server_link"))->click();
    return tab.server()->isListening() ? port : 0;
}
