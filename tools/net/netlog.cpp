// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/netlog.h"

#include "common/answerpanel.h"
#include "common/boundedwrite.h"
#include "common/checksumbox.h"
#include "common/conversions.h"
#include "common/netaddress.h"
#include "common/receiveview.h"

#include "common/dialogs.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTime>

// Returns the first IPv4 entry in the order localAddresses() gives them; a machine with no IPv4
// address at all gets the fallback string instead.
QString GetLocalIP()
{
    for (const QHostAddress &address : localAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QStringLiteral("0.0.0.0");
}

// The first line names the port and each further line is one reachable address. A specific bound
// address gives just that one address line, while a wildcard lists the matching local addresses.
QString listeningText(const QHostAddress &bound, int port)
{
    QStringList lines{NetLog::tr("监听端口 %1，本机地址:").arg(port)};
    const bool any =
        bound == QHostAddress::Any || bound == QHostAddress::AnyIPv6 || bound == QHostAddress::AnyIPv4;
    if (!any) {
        lines << addressText(bound);
        return lines.join(QLatin1Char('\n'));
    }
    // A socket bound to every IPv4 address takes no IPv6 peers, and the other way round.
    for (const QHostAddress &address : localAddresses()) {
        // QHostAddress::Any takes both families, so every address passes; AnyIPv4 or AnyIPv6 keeps
        // only addresses of its own protocol.
        if (bound == QHostAddress::Any || address.protocol() == bound.protocol())
            lines << addressText(address);
    }
    return lines.join(QLatin1Char('\n'));
}

void browseForFile(QAbstractButton *button, QLineEdit *path, const QString &title)
{
    // The lambda has path as its context object, so the connection ends when the field is
    // destroyed. The dialog opens at the field's current text.
    QObject::connect(button, &QAbstractButton::clicked, path, [button, path, title] {
        const QString chosen =
            Dialogs::getOpenFileName(button->window(), title, path->text(),
                                     NetLog::tr("PEM文件 (*.pem *.crt *.cer *.key);;所有文件 (*)"));
        // A cancelled dialog returns an empty path, which leaves the field as it was.
        if (!chosen.isEmpty())
            path->setText(chosen);
    });
}

QByteArray netSendBytes(const QString &text, bool hex)
{
    if (hex)
        return hex_text_to_bytes(text);
    // A copy is made because replace changes the string in place and text is const. For example,
    // "a\nb" is encoded as a, CR, LF, b.
    QString lines = text;
    return text_to_bytes(lines.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

NetLog::NetLog(QTextEdit *area)
    : m_view(new ReceiveView(area, kAreaChars, kAreaParagraphs))
{
}

QString NetLog::timeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString NetLog::head(const QString &address, int port, const QString &separator)
{
    // With the default separator this gives "[host:port] hh:mm:ss", in the form peerText produces.
    return QLatin1Char('[') + peerText(address, port) + QLatin1Char(']') + separator + timeText();
}

QString NetLog::peerText(const QString &address, int port)
{
    return endpointText(address, port);
}

QString NetLog::noticeParagraph(const QString &text)
{
    return QStringLiteral("<font color=\"SteelBlue \">") + text + QStringLiteral("</font>");
}

void NetLog::notice(const QString &text)
{
    m_view->appendParagraph(noticeParagraph(text));
}

void NetLog::refusedSend(const QString &peer)
{
    // The peer text is escaped because notice takes markup. The MB figure uses integer division,
    // so any fraction of a megabyte is dropped.
    notice(tr("未发送：[%1] 还有%2 MB数据未收走")
               .arg(peer.toHtmlEscaped())
               .arg(kMaxUnsentBytes / (1024 * 1024)));
}

QString NetLog::paragraph(const char *colour, const QString &head, bool hexMarker, const QString &body)
{
    // Built by concatenation: received text must never be taken for a %-placeholder.
    QString line = QStringLiteral("<font color=\"") + QLatin1String(colour) + QStringLiteral("\">") + head;
    if (hexMarker)
        line += QStringLiteral(" HEX");
    // Only the head and the HEX marker take the colour. The body follows the line break outside
    // the font tag and is inserted as it stands, so callers pass text that is already markup, as
    // shownBytes produces.
    line += QStringLiteral("</font><br>") + body;
    return line;
}

void NetLog::appendParagraphs(const QStringList &paragraphs)
{
    m_view->appendParagraphs(paragraphs);
}

AnswerPanel *NetLog::addAnswerPanel(const QString &prefix, QBoxLayout *areas, const SettingsGroup &settings)
{
    auto *panel = new AnswerPanel(prefix, AnswerPanel::Look::Collapsible);
    areas->insertWidget(1, panel);
    panel->remember(settings);
    QObject::connect(panel, &AnswerPanel::notice, panel,
                     [this](const QString &text) { notice(text.toHtmlEscaped()); });
    return panel;
}

void NetLog::clear()
{
    m_view->clear();
}

void NetLog::flush()
{
    m_view->flush();
}

namespace {

// Bytes as the log shows them: hex pairs, or text that reads literally whatever markup it holds.
// Received text keeps a lone CR; the echo of a send drops every CR so that CR LF reads as one break.
// Only the newest NetLog::kShownChars characters are shown.
QString shownBytes(const QByteArray &bytes, bool hex, bool dropCarriageReturns)
{
    if (hex)
        return newest_shown_text(bytes, true, NetLog::kShownChars);
    QString text = newest_shown_text(bytes, false, NetLog::kShownChars);
    // Escaping comes before any <br> is inserted, so the inserted breaks stay markup while
    // received < and & show literally.
    text = text.toHtmlEscaped();
    if (dropCarriageReturns)
        text.remove(QLatin1Char('\r'));
    else
        text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    return text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

} // namespace

QString NetLog::receivedParagraph(const QString &head, const QByteArray &bytes, bool hex, bool trailingSpace)
{
    const QString body = shownBytes(bytes, hex, false);
    return paragraph("Blue ", head, hex, trailingSpace ? body + QLatin1Char(' ') : body);
}

void NetLog::received(const QString &head, const QByteArray &bytes, bool hex, bool trailingSpace)
{
    m_view->appendParagraph(receivedParagraph(head, bytes, hex, trailingSpace));
}

void NetLog::sent(const QString &head, const QByteArray &bytes, bool hex, bool hexMarker)
{
    // The HEX marker shows only when the echo is in hex and the caller asks for it. The echo
    // always ends in a space.
    m_view->appendParagraph(
        paragraph("Green ", head, hex && hexMarker, shownBytes(bytes, hex, true) + QLatin1Char(' ')));
}

void NetLog::sendTyped(const NetSendArea &from, bool hexShow, bool hexMarker,
                       const std::function<QString(const QByteArray &)> &deliver)
{
    const QString text = from.text->toPlainText();
    if (text.isEmpty())
        return;
    // The checksum is added after the text becomes bytes, so both the peer and the echo get the
    // checksum bytes.
    const QByteArray bytes =
        withChecksum(chosenChecksum(from.checksum), netSendBytes(text, from.hex->isChecked()));
    const QString head = deliver(bytes);
    // Only a null head stops here; an empty but non-null head would still be echoed.
    if (head.isNull())
        return;
    sent(head, bytes, hexShow, hexMarker);
    // The area is emptied only after a send that delivered.
    if (from.clearAfter->isChecked())
        from.text->clear();
}

NewestParagraphs::NewestParagraphs(int maxParagraphs, int maxChars)
    : m_maxParagraphs(maxParagraphs)
    , m_maxChars(maxChars)
{
}

void NewestParagraphs::add(const QString &html, qint64 bytes)
{
    // m_kept and m_keptBytes stay parallel, one entry per paragraph at the same index.
    m_kept << html;
    m_keptBytes << bytes;
    m_keptChars += html.size();
    // The size() > 1 guard keeps the newest paragraph even when it is over the character bound.
    // For example, with maxChars 100, kept 60 and a new 50, the total of 110 drops the 60 and its
    // bytes, leaving 50.
    while (m_kept.size() > 1 && (m_kept.size() > m_maxParagraphs || m_keptChars > m_maxChars)) {
        m_keptChars -= m_kept.takeFirst().size();
        ++m_dropped.paragraphs;
        m_dropped.bytes += m_keptBytes.takeFirst();
    }
}

QStringList NewestParagraphs::take()
{
    m_keptBytes.clear();
    m_keptChars = 0;
    QStringList out;
    // swap hands the list over and leaves m_kept empty. The dropped totals are untouched, so
    // takeDropped still reports them.
    out.swap(m_kept);
    return out;
}

NewestParagraphs::Dropped NewestParagraphs::takeDropped()
{
    const Dropped out = m_dropped;
    m_dropped = Dropped();
    return out;
}

void NewestParagraphs::clear()
{
    // take() empties the kept lists and the character count; the dropped totals are then zeroed
    // too.
    take();
    m_dropped = Dropped();
}
