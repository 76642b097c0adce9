#include "tools/net/netlog.h"

#include "serial/conversions.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

QString GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QStringLiteral("0.0.0.0");
}

QByteArray netSendBytes(const QString &text, bool hex)
{
    if (hex)
        return hex_text_to_bytes(text);
    QString lines = text;
    return text_to_bytes(lines.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

QString NetLog::timeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString NetLog::head(const QString &address, int port, const QString &separator)
{
    return QLatin1Char('[') + address + QLatin1Char(':') + QString::number(port) + QLatin1Char(']') +
           separator + timeText();
}

void NetLog::moveToEnd()
{
    QTextCursor cursor = m_area->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_area->setTextCursor(cursor);
}

void NetLog::notice(const QString &text)
{
    moveToEnd();
    m_area->append(QStringLiteral("<font color=\"SteelBlue \">") + text + QStringLiteral("</font>"));
    moveToEnd();
}

void NetLog::append(const char *colour, const QString &head, bool hexMarker, const QString &body)
{
    moveToEnd();
    // Built by concatenation: received text must never be taken for a %-placeholder.
    QString line = QStringLiteral("<font color=\"") + QLatin1String(colour) + QStringLiteral("\">") + head;
    if (hexMarker)
        line += QStringLiteral(" HEX");
    line += QStringLiteral("</font><br>") + body;
    m_area->append(line);
    moveToEnd();
}

void NetLog::received(const QString &head, const QByteArray &bytes, bool hex, bool trailingSpace)
{
    QString body;
    if (hex) {
        body = bytes_to_hex_text(bytes);
    } else {
        body = bytes_to_text(bytes).toHtmlEscaped();
        body.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    if (trailingSpace)
        body += QLatin1Char(' ');
    append("Blue ", head, hex, body);
}

void NetLog::sent(const QString &head, const QByteArray &bytes, bool hex, bool hexMarker)
{
    QString body;
    if (hex) {
        body = bytes_to_hex_text(bytes);
    } else {
        body = bytes_to_text(bytes).toHtmlEscaped();
        body.remove(QLatin1Char('\r'));
        body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    append("Green ", head, hex && hexMarker, body + QLatin1Char(' '));
}
