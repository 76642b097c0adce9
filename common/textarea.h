// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QTextCursor>
#include <QTextEdit>

class QAbstractScrollArea;
class QPlainTextEdit;
class QPoint;
class QScrollBar;
class QTextDocument;

// One text area, whichever of Qt's two text widgets it is: what the receive areas and their find
// bars ask of it, said once.
class TextArea
{
public:
    // area: a QPlainTextEdit or a QTextEdit.
    explicit TextArea(QWidget *area);

    QAbstractScrollArea *widget() const;
    QTextDocument *document() const;
    QScrollBar *verticalScrollBar() const;
    bool isReadOnly() const;

    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor &cursor);
    void moveCursor(QTextCursor::MoveOperation operation);
    // The place under a point of the viewport.
    QTextCursor cursorForPosition(const QPoint &point) const;

    QList<QTextEdit::ExtraSelection> extraSelections() const;
    void setExtraSelections(const QList<QTextEdit::ExtraSelection> &selections);

    // Where the line holding the cursor's position starts, in the units of the vertical scroll bar:
    // lines in a QPlainTextEdit, pixels in a QTextEdit.
    int scrollUnitsAt(const QTextCursor &cursor) const;

private:
    QPlainTextEdit *m_plain;
    QTextEdit *m_rich;
};
