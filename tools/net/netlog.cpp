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

namespace {

// Bytes as the log shows them: hex pairs, or text that reads literally whatever markup it holds.
// Received text keeps a lone CR; the echo of a send drops every CR so that CR LF reads as one break.
QString shownBytes(const QByteArray &bytes, bool hex, bool dropCarriageReturns)
{
    if (hex)
        return bytes_to_hex_text(bytes);
    QString text = bytes_to_text(bytes).toHtmlEscaped();
    if (dropCarriageReturns)
        text.remove(QLatin1Char('\r'));
    else
        text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    return text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

} // namespace

void NetLog::received(const QString &head, const QByteArray &bytes, bool hex, bool trailingSpace)
{
    const QString body = shownBytes(bytes, hex, false);
    append("Blue ", head, hex, trailingSpace ? body + QLatin1Char(' ') : body);
}

void NetLog::sent(const QString &head, const QByteArray &bytes, bool hex, bool hexMarker)
{
    append("Green ", head, hex && hexMarker, shownBytes(bytes, hex, true) + QLatin1Char(' '));
}
