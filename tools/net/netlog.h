// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <QStringList>

#include <functional>

class AnswerPanel;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QTextEdit;
class ReceiveView;
class SettingsGroup;

// What the three network pages share: the message log, the way typed text becomes bytes and the
// send click's common part.

class QHostAddress;

// The first IPv4 address of this machine's interfaces, one that reaches other machines before a
// loopback one, else "0.0.0.0".
QString GetLocalIP();

// What a page that listens shows: the port and the addresses of this machine a peer can reach it on.
QString listeningText(const QHostAddress &bound, int port);

// The button asks for a PEM file and puts its path into the field.
void browseForFile(QAbstractButton *button, QLineEdit *path, const QString &title);

// Bytes for the send area's text: hex pairs, or GB18030 text with every typed line break sent as CR LF.
QByteArray netSendBytes(const QString &text, bool hex);

// The send side of a page.
struct NetSendArea
{
    QPlainTextEdit *text;
    QCheckBox *hex;        // the text is hex pairs
    QCheckBox *clearAfter; // empty the area once sent
    QComboBox *checksum;   // the checksum that follows the bytes
};

// One message area: every event is one rich-text paragraph, the area keeps only the newest ones and
// follows the end (through a ReceiveView, which also paces insertions under a flood).
class NetLog
{
    Q_DECLARE_TR_FUNCTIONS(NetLog)

public:
    // The area keeps at most this many characters (a quarter more before it is cut) and paragraphs:
    // a full area takes about 2 MB, where an unbounded one grew by some 14 bytes a byte shown. One
    // insertion may lay the whole area out, about 0.4 us a character, so this also bounds how long
    // one insertion holds the window (25 ms here, twice that the first time). The areas always show
    // their scroll bar: one that appears makes the area lay all its text out a second time. A
    // paragraph takes some 0.7 KB however short, and adding one to an area full of paragraphs costs
    // about 1 us for each paragraph it holds.
    static constexpr int kAreaChars = 64 * 1024;
    static constexpr int kAreaParagraphs = 2000;
    // The most characters of data one paragraph shows: a longer message shows its newest part only,
    // and its head always stays with it.
    static constexpr int kShownChars = kAreaChars - 256;

    explicit NetLog(QTextEdit *area);

    static QString timeText();
    // "address:port" ("[address]:port" for IPv6), as a peer is named in the page's lists and notices.
    static QString peerText(const QString &address, int port);
    // "[address:port]", the separator, then the time of day.
    static QString head(const QString &address, int port, const QString &separator = QStringLiteral(" "));

    // A notice in the notice colour; the text is trusted markup of our own.
    void notice(const QString &text);
    static QString noticeParagraph(const QString &text);
    // The notice for a send refused because the peer has not taken what it was sent before.
    void refusedSend(const QString &peer);

    // Received bytes shown after a head such as "[address:port] time". In text mode the bytes are
    // shown as literal text, whatever markup they hold, with their line breaks kept.
    void received(const QString &head, const QByteArray &bytes, bool hex, bool trailingSpace);
    // The paragraph received() adds, for a page that adds many at once.
    static QString receivedParagraph(const QString &head, const QByteArray &bytes, bool hex,
                                     bool trailingSpace);
    // Paragraphs made by the functions above, oldest first, in one go.
    void appendParagraphs(const QStringList &paragraphs);
    // Sent bytes; carriage returns are left out of the text, so a CR LF reads as one break.
    void sent(const QString &head, const QByteArray &bytes, bool hex, bool hexMarker = true);

    // The part of a send click the pages share. Nothing happens when the send area is empty;
    // otherwise its bytes, with the chosen checksum after them, go to deliver, which writes them and returns
    // the head of their echo, the echo is shown (hex when hexShow) and the area is emptied if the page clears
    // after sending. A deliver that could not hand the bytes to anyone says why itself and returns a null
    // head: nothing is echoed and the area keeps its text.
    void sendTyped(const NetSendArea &from, bool hexShow, bool hexMarker,
                   const std::function<QString(const QByteArray &)> &deliver);

    // The page's auto-answer rules, remembered under prefix, in a collapsible row placed in the page's
    // areas right under this log, their notices shown here. The page sends their replies.
    AnswerPanel *addAnswerPanel(const QString &prefix, QBoxLayout *areas, const SettingsGroup &settings);

    // Empties the area, text still held back included.
    void clear();
    // Puts text held back under a flood into the area now.
    void flush();
    // The area paces its insertions: it tells when it took what it held back.
    ReceiveView *view() const { return m_view; }

private:
    static QString paragraph(const char *colour, const QString &head, bool hexMarker, const QString &body);

    ReceiveView *m_view; // owned by the area
};

// Paragraphs waiting for their area under a flood. Only the newest that the area can show at once
// are kept; older ones are dropped, and counted with the bytes they stood for, so that the page can
// say how much it never showed.
class NewestParagraphs
{
public:
    NewestParagraphs(int maxParagraphs, int maxChars);

    // One paragraph for `bytes` received bytes. The newest always stays, even when it is longer
    // than the bound on its own.
    void add(const QString &html, qint64 bytes);
    bool isEmpty() const { return m_kept.isEmpty(); }
    int size() const { return m_kept.size(); }

    // Everything kept, oldest first; nothing is kept afterwards.
    QStringList take();

    struct Dropped
    {
        qint64 paragraphs = 0;
        qint64 bytes = 0;
    };
    // What was dropped since the last call.
    Dropped takeDropped();

    void clear();

private:
    const int m_maxParagraphs;
    const int m_maxChars;
    QStringList m_kept;
    QList<qint64> m_keptBytes;
    int m_keptChars = 0;
    Dropped m_dropped;
};
