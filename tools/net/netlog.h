#pragma once

#include <QByteArray>
#include <QString>

class QTextEdit;

// What the three network pages share: the message log and the way typed text becomes bytes.

// The first IPv4 address of this host's name, else "0.0.0.0". The lookup blocks.
QString GetLocalIP();

// Bytes for the send area's text: hex pairs, or GB18030 text with every typed line break sent as CR LF.
QByteArray netSendBytes(const QString &text, bool hex);

// One message area: every event is one rich-text paragraph and the view follows the end.
class NetLog
{
public:
    explicit NetLog(QTextEdit *area)
        : m_area(area)
    {
    }

    static QString timeText();
    // "[address:port]", the separator, then the time of day.
    static QString head(const QString &address, int port, const QString &separator = QStringLiteral(" "));

    // A notice in the notice colour; the text is trusted markup of our own.
    void notice(const QString &text);

    // Received bytes shown after a head such as "[address:port] time". In text mode the bytes are
    // shown as literal text, whatever markup they hold, with their line breaks kept.
    void received(const QString &head, const QByteArray &bytes, bool hex, bool trailingSpace);
    // Sent bytes; carriage returns are left out of the text, so a CR LF reads as one break.
    void sent(const QString &head, const QByteArray &bytes, bool hex, bool hexMarker = true);

    void moveToEnd();

private:
    void append(const char *colour, const QString &head, bool hexMarker, const QString &body);

    QTextEdit *m_area;
};
