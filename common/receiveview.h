// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/textarea.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextLayout>

class FindBar;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QTimer;
class QWidget;

// A read-only area that shows what arrives, for every tab that receives data.
//
// - New text always goes at the end, whatever the user has clicked or selected. While the view is
//   at the end it follows the new text. Once the user scrolls away from the end the view stays on
//   the text it shows (also when the oldest text is cut away above it) and the cursor and selection
//   stay where they are; scrolling back to the end, End (Ctrl+End in an area that takes typing)
//   follows the text again.
// - Each area has a find bar (Ctrl+F, see FindBar). While it is open with a match selected the view
//   stays on that match; when it closes the view follows the end again.
// - The area keeps only the newest text: at most maxChars characters (it may run a quarter over,
//   so that it is cut in a few big pieces rather than a little at every insertion) and maxBlocks
//   lines or paragraphs.
// - Laying text out is the dearest part of receiving. While the area keeps up, each piece goes in
//   at once; under a flood the next insertion waits three times as long as the last one took, and
//   everything that arrived meanwhile goes in with it, in one edit.
// - What the area shows is always one unbroken tail of what was appended: text held back is only
//   ever cut at its beginning, and then replaces the area instead of being joined to it.
//
// A stream view continues one stream of plain text (appendText, appendLine), parts of which may have
// formats of their own (appendFormatted, appendFormattedLine); a paragraph view adds one paragraph
// of markup per event (appendParagraph).
class ReceiveView : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Stream, Paragraphs };

    ReceiveView(QPlainTextEdit *area, int maxChars, int maxBlocks);
    ReceiveView(QTextEdit *area, int maxChars, int maxBlocks, Kind kind = Kind::Paragraphs);

    int maxChars() const { return m_maxChars; }
    int maxBlocks() const { return m_maxBlocks; }
    QTextDocument *document() const;

    // Plain view: text continuing the stream. cutOff: its beginning was dropped, so it must not be
    // joined to what is shown.
    void appendText(const QString &text, bool cutOff = false);
    // Stream view: text that starts a new line, unless the area is empty.
    void appendLine(const QString &text);
    // Stream view: the next text would start a line (the area is empty or ends with a line break).
    bool atLineStart() const;
    // Character formats for parts of a text: ranges over it, in order, not overlapping.
    using FormatRanges = QVector<QTextLayout::FormatRange>;
    // Plain view: as appendText, with the parts in formats shown in those, the rest in the area's
    // own format.
    void appendFormatted(const QString &text, const FormatRanges &formats, bool cutOff = false);
    // Stream view: as appendLine, with formats.
    void appendFormattedLine(const QString &text, const FormatRanges &formats);
    // Rich view: one paragraph of markup, trusted (escape received text before it gets here).
    void appendParagraph(const QString &html);
    // Rich view: several paragraphs at once, oldest first.
    void appendParagraphs(const QStringList &html);

    // Text was appended that the area does not show yet: it comes in with the next insertion.
    bool holdsBack() const { return !m_pendingText.isEmpty() || !m_pendingParas.isEmpty(); }

    // Puts everything held back into the area now.
    void flush();
    // Empties the area and drops what was held back.
    void clear();

    FindBar *findBar() const { return m_findBar; }
    // New text brings the view to the end.
    bool followsEnd() const { return m_follow; }

signals:
    // Held-back text went into the area; the next insertion is paced from now.
    void inserted();

private:
    ReceiveView(QWidget *area, QTextDocument *doc, int maxChars, int maxBlocks, bool rich);
    void scheduleOrInsert();
    void insertPending();
    void insertPlain(QTextDocument *doc);
    // keepTextTail on the pending text, with its formats.
    bool keepPendingTail();
    void insertRich(QTextDocument *doc);
    void trimFront(QTextDocument *doc);

    // Where the view is before an insertion: at the end, or on the text at its top.
    struct Place
    {
        bool follow = true;
        QTextCursor top; // moves along with the text while the oldest text is cut
        int topUnits = 0;
        int value = 0;
    };
    Place placeBeforeInsertion() const;
    void keepPlace(const Place &place);
    void followEnd();
    void keepFollowing();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *m_area;
    QTextDocument *m_doc;
    const int m_maxChars;
    const int m_maxBlocks;
    const bool m_rich;

    QString m_pendingText;         // plain: decoded, not yet inserted
    FormatRanges m_pendingFormats; // plain: the formatted parts of m_pendingText
    // Plain: formatted text has gone in, so plain text must name the area's format when it goes in
    // after it, or it would take on the format of the character before it.
    bool m_formatsUsed = false;
    bool m_endsWithCr = false;  // the area ends in a CR: a LF that follows belongs to its line break
    QStringList m_pendingParas; // rich: paragraphs not yet inserted
    int m_pendingParaChars = 0;
    bool m_pendingReplaces = false; // it starts after a gap: it replaces what the area shows

    QElapsedTimer m_clock;
    qint64 m_nextInsertMs = 0;
    QTimer *m_due;

    TextArea m_text;
    FindBar *m_findBar;
    bool m_follow = true;     // the user left the view at the end
    bool m_adjusting = false; // the view moves because of us, not of the user
};

// Received data shows white on black, in every colour group.
void paintWhiteOnBlack(QWidget *area);

// Markup that shows text as it is in a paragraph view: escaped, every line break kept (CR LF, LF and
// a lone CR each end a line).
QString plainParagraph(const QString &text);

// Keeps the part of text that can still be in an area of maxChars characters and maxBlocks lines
// once it has been added. Returns true when that part fills the area on its own.
bool keepTextTail(QString &text, int maxChars, int maxBlocks);
