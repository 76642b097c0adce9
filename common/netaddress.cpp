// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/netaddress.h"

#include <QNetworkInterface>

// Turns network addresses into the text the program shows, and typed text back into addresses. A
// peer that arrived as an IPv4-mapped IPv6 address is named by its IPv4 form; endpoints bracket
// IPv6 hosts; local interface addresses come ordered by kind; typed hosts split into an address or
// a name for lookup. The functions share no state and can be called in any order.
QString addressText(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(v4).toString();
    return address.toString();
}

QString endpointText(const QString &address, int port)
{
    // A colon marks an IPv6 address, so only those get brackets: "::1" with port 80 gives
    // "[::1]:80".
    const QString host =
        address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    return host + QLatin1Char(':') + QString::number(port);
}

QList<QHostAddress> localAddresses()
{
    QList<QHostAddress> v4, v6, loopback;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.isLoopback())
                loopback << a;
            else if (a.protocol() == QAbstractSocket::IPv4Protocol)
                v4 << a;
            else if (a.protocol() == QAbstractSocket::IPv6Protocol && !a.isLinkLocal())
                v6 << a;
        }
    }
    // The order of concatenation sets the preference that callers see first.
    return v4 + v6 + loopback;
}

HostText parseHostText(const QString &typed)
{
    HostText out;
    out.host = typed.trimmed();
    // "[::1]" becomes "::1" before parsing.
    if (out.host.startsWith(QLatin1Char('[')) && out.host.endsWith(QLatin1Char(']')))
        out.host = out.host.mid(1, out.host.size() - 2);
    QHostAddress address;
    // A failed parse leaves the address null, so isName holds for non-empty text.
    if (address.setAddress(out.host))
        out.address = address;
    return out;
}
