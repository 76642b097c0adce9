// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// How the program names network addresses and the ends of connections.

// The address as text. An IPv4 peer that reached a socket listening on both protocols arrives as
// an IPv4-mapped IPv6 address (::ffff:a.b.c.d): it is named by its IPv4 address all the same.
QString addressText(const QHostAddress &address);

// "address:port"; an IPv6 address goes in brackets, "[address]:port", so the port stays apart.
QString endpointText(const QString &address, int port);

// The addresses of this machine's interfaces that are up: IPv4 before IPv6, the loopback ones
// last, link-local IPv6 addresses left out (they need an interface name to be reached).
QList<QHostAddress> localAddresses();

// What a user typed as a host: an IPv4 or IPv6 address (brackets around IPv6 allowed) or a name.
struct HostText
{
    QString host;         // without spaces and brackets; empty when nothing usable was typed
    QHostAddress address; // set when the host is an address; a name needs a lookup first
    bool isName() const { return !host.isEmpty() && address.isNull(); }
};
HostText parseHostText(const QString &typed);
