// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/textarea.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// Qt's QPlainTextEdit is not a QTextEdit, so at most one of the two casts succeeds. Every method
// below branches on m_plain and otherwise uses m_rich.
TextArea::TextArea(QWidget *area)
    : m_plain(qobject_cast<QPlainTextEdit *>(area))
    , m_rich(qobject_cast<QTextEdit *>(area))
{
    Q_ASSERT(m_plain || m_rich);
}

QAbstractScrollArea *TextArea::widget() const
{
    // The cast gives both arms of the conditional one type.
    return m_plain ? static_cast<QAbstractScrollArea *>(m_plain) : m_rich;
}

QTextDocument *TextArea::document() const
{
    return m_plain ? m_plain->document() : m_rich->document();
}

QScrollBar *TextArea::verticalScrollBar() const
{
    return widget()->verticalScrollBar();
}

bool TextArea::isReadOnly() const
{
    return m_plain ? m_plain->isReadOnly() : m_rich->isReadOnly();
}

QTextCursor TextArea::textCursor() const
{
    return m_plain ? m_plain->textCursor() : m_rich->textCursor();
}

void TextArea::setTextCursor(const QTextCursor &cursor)
{
    if (m_plain)
        m_plain->setTextCursor(cursor);
    else
        m_rich->setTextCursor(cursor);
}

void TextArea::moveCursor(QTextCursor::MoveOperation operation)
{
    if (m_plain)
        m_plain->moveCursor(operation);
    else
        m_rich->moveCursor(operation);
}

QTextCursor TextArea::cursorForPosition(const QPoint &point) const
{
    return m_plain ? m_plain->cursorForPosition(point) : m_rich->cursorForPosition(point);
}

QList<QTextEdit::ExtraSelection> TextArea::extraSelections() const
{
    return m_plain ? m_plain->extraSelections() : m_rich->extraSelections();
}

void TextArea::setExtraSelections(const QList<QTextEdit::ExtraSelection> &selections)
{
    if (m_plain)
        m_plain->setExtraSelections(selections);
    else
        m_rich->setExtraSelections(selections);
}

// A block that is not valid, such as one from a null cursor, gives 0.
int TextArea::scrollUnitsAt(const QTextCursor &cursor) const
{
    const QTextBlock block = cursor.block();
    if (!block.isValid())
        return 0;
    const QTextLayout *layout = block.layout();
    // The line is the visual line, after wrapping, that holds the cursor within its block. A block
    // not laid out yet has no lines, so its first line stands in.
    const QTextLine line = layout && layout->lineCount() > 0
                               ? layout->lineForTextPosition(cursor.position() - block.position())
                               : QTextLine();
    if (m_plain)
        return block.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
    // A rich edit scrolls by pixels, so the result is the block's top in the document layout plus
    // the line's offset inside the block, rounded.
    const qreal top = document()->documentLayout()->blockBoundingRect(block).top();
    return qRound(top + (line.isValid() ? line.y() : 0));
}
