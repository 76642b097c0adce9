// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// What the system dropped of the datagrams sent to a socket of this machine, so that a count of what
// a page read can be compared with what was sent. Linux only; -1 when it cannot be read.
namespace udpdrops {

// Datagrams dropped for the socket bound to this port, because its receive buffer was full. A
// socket that takes IPv4 and IPv6 is listed with the IPv6 ones.
inline qint64 socketDrops(quint16 port)
{
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 12 && fields.at(1).endsWith(local))
                return fields.last().toLongLong();
        }
    }
    return -1;
}

// Packets dropped before any socket saw them (a per-CPU backlog was full), over the whole machine.
inline qint64 backlogDrops()
{
    QFile f(QStringLiteral("/proc/net/softnet_stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 sum = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1)
            sum += fields.at(1).toLongLong(nullptr, 16);
    }
    return sum;
}

} // namespace udpdrops
