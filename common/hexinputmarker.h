// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// What a hex send box will make of its text: how many bytes go out and, when the reading stops
// early, from which character on nothing is sent and why. Pure: the text in, the words out.
struct HexPreview
{
    Q_DECLARE_TR_FUNCTIONS(HexInputMarker)

public:
    int bytes = 0;
    int unsentFrom = -1; // index of the first character that is not sent, -1 when all is sent
    QString explanation; // the count, then the reason for the unsent part on its own line

    static HexPreview of(const QString &text, bool zeroEnds);
};

// Watches a send box and its hex box while the user types: with hex on, the part of the text that
// will not be sent is tinted and underlined, and the box's tooltip says how many bytes will go out
// and why the rest will not. It never changes the text, so what is sent stays what the send reads.
class HexInputMarker : public QObject
{
    Q_OBJECT
public:
    // zeroEnds: the box's data ends at the first zero byte (the bytes after it are never sent).
    HexInputMarker(QPlainTextEdit *box, QCheckBox *hex, bool zeroEnds = false);
    HexInputMarker(QLineEdit *box, QCheckBox *hex, bool zeroEnds = false);

    // How the part that is not sent is marked.
    static QTextCharFormat unsentFormat();

    // Where the marking starts now, -1 when nothing is marked.
    int markedFrom() const { return m_markedFrom; }

private:
    HexInputMarker(QWidget *box, QCheckBox *hex, bool zeroEnds);
    void update();
    QString text() const;
    void mark(int from, int length);

    QPointer<QWidget> m_box;
    QPlainTextEdit *m_plain = nullptr;
    QLineEdit *m_line = nullptr;
    QCheckBox *m_hex;
    bool m_zeroEnds;
    QString m_ownToolTip;
    int m_markedFrom = -1;
};
