// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// A port on another machine, named as flashing and terminal tools name it: rfc2217://HOST:PORT
// (a Telnet server with the COM-PORT option, such as ser2net) or socket://HOST:PORT (raw TCP, the
// bytes alone). HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct RemotePortName
{
    enum Kind { Rfc2217, RawTcp };
    Kind kind = Rfc2217;
    QString host; // without the brackets
    quint16 port = 0;

    // True when the name starts with one of the two schemes, whether or not the rest is right.
    static bool isRemote(const QString &name);
    // False when the name is not a whole, valid remote name.
    static bool parse(const QString &name, RemotePortName *out);

    // What a port list says about the port: the kind and the host; empty when it is no remote name.
    static QString description(const QString &name);

    // Splits a list of ports separated by ':' (PELMORA_EXTRA_PORTS), where the remote names keep
    // the colons of their own.
    static QStringList splitList(const QString &list);
};
