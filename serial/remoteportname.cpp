// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/remoteportname.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace {

const QLatin1String kSchemes[] = {QLatin1String("rfc2217://"), QLatin1String("socket://")};

// The length of the scheme the text starts with at pos, or 0.
int schemeAt(const QString &text, int pos)
{
    for (const QLatin1String &s : kSchemes) {
        // The slice is cut to the text left after pos, so a shorter tail such as "sock" compares 4
        // characters against 9 and gives 0 instead of running past the end.
        if (QStringRef(&text, pos, qMin(s.size(), text.size() - pos)).compare(s, Qt::CaseInsensitive) == 0)
            return s.size();
    }
    return 0;
}

bool validHostName(const QString &host)
{
    // 253 is the longest DNS name; no ':' is let through, which keeps unbracketed IPv6 addresses
    // out.
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QChar c : host) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
              c == QLatin1Char('_')))
            return false;
    }
    return true;
}

} // namespace

bool RemotePortName::isRemote(const QString &name)
{
    return schemeAt(name, 0) > 0;
}

bool RemotePortName::parse(const QString &name, RemotePortName *out)
{
    const int scheme = schemeAt(name, 0);
    if (!scheme)
        return false;
    const QString rest = name.mid(scheme);
    QString host;
    int colon;
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = rest.mid(1, close - 1);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        colon = close + 1;
        if (colon >= rest.size() || rest.at(colon) != QLatin1Char(':'))
            return false;
    } else {
        // The last colon separates the port; "::1:80" without brackets leaves "::1" as host, which
        // validHostName refuses.
        colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        host = rest.left(colon);
        if (!validHostName(host))
            return false;
    }
    const QString portText = rest.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // Digits only: toUInt() would take a sign or spaces too.
    for (const QChar c : portText)
        ok = ok && c.isDigit();
    // Port 0 is refused along with anything above 65535.
    if (!ok || port == 0 || port > 65535)
        return false;
    out->kind = schemeAt(name, 0) == kSchemes[0].size() ? Rfc2217 : RawTcp;
    out->host = host;
    out->port = quint16(port);
    return true;
}

QString RemotePortName::description(const QString &name)
{
    RemotePortName remote;
    if (!parse(name, &remote))
        return QString();
    return remote.kind == Rfc2217
               ? QCoreApplication::translate("RemotePortName", "网络串口（RFC 2217）：%1").arg(remote.host)
               : QCoreApplication::translate("RemotePortName", "网络端口（原始TCP，只传数据）：%1")
                     .arg(remote.host);
}

QStringList RemotePortName::splitList(const QString &list)
{
    QStringList out;
    int pos = 0;
    while (pos < list.size()) {
        int end;
        if (const int scheme = schemeAt(list, pos)) {
            // A remote name runs past its host (with the colons of an IPv6 address) and its port.
            int hostEnd = pos + scheme;
            if (hostEnd < list.size() && list.at(hostEnd) == QLatin1Char('[')) {
                const int close = list.indexOf(QLatin1Char(']'), hostEnd);
                // An unclosed bracket takes the rest of the list as the name.
                hostEnd = close < 0 ? list.size() : close + 1;
            } else {
                const int colon = list.indexOf(QLatin1Char(':'), hostEnd);
                hostEnd = colon < 0 ? list.size() : colon;
            }
            // Starting one past hostEnd skips the colon before the port, so the piece ends at the
            // next colon after it; qMin keeps the start inside the list.
            end = list.indexOf(QLatin1Char(':'), qMin(hostEnd + 1, list.size()));
        } else {
            end = list.indexOf(QLatin1Char(':'), pos);
        }
        if (end < 0)
            end = list.size();
        // Empty pieces, from "::" or a leading or trailing colon, are dropped.
        if (end > pos)
            out << list.mid(pos, end - pos);
        pos = end + 1;
    }
    return out;
}
