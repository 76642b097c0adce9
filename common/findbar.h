// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/textarea.h"
#include "common/textsearch.h"

#include <QPalette>
#include <QTextCursor>
#include <QVector>
#include <QWidget>

class QCheckBox;
class SettingsGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

// A find bar under a text area, hidden until Ctrl+F.
//
// Ctrl+F in the area or the bar opens it (or selects what it holds); the area's matches are found
// as the user types: all are highlighted and the current one is selected in the area. Enter and F3
// go to the next match, Shift+Enter and Shift+F3 to the previous one, wrapping at either end; Esc
// closes the bar and gives the focus back to the area. The count reads "current/total".
//
// While it is open the bar follows the area's text as it changes, at most every few tenths of a
// second: the count grows, and the current match stays on the same text (the next match when that
// text was cut away). Extra selections the area had of its own are kept.
//
// The bar takes the area's place in its layout (or its geometry, in a form without one): a box
// holds the area with the bar below it, which takes room only while it is open.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    // area: a QPlainTextEdit or a QTextEdit.
    explicit FindBar(QWidget *area);

    bool isOpen() const { return m_open; }
    // Open with a match selected: the area's view stays where the user put it.
    bool holdsView() const { return m_open && m_currentIndex >= 0; }
    int matchCount() const { return m_matches.size(); }
    // From 0; -1 when there is no current match.
    int currentIndex() const { return m_currentIndex; }

    // Keeps the match-case and regular-expression choices between runs, as <prefix>Case and
    // <prefix>Regex of the group.
    void remember(const SettingsGroup &settings, const QString &prefix);

    void open();
    void dismiss();
    void findNext();
    void findPrevious();

signals:
    // The bar was closed; the area has the focus again.
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeUnder(QWidget *area);
    void layOver();
    void watchKeys(QWidget *widget);
    bool handlesKey(QObject *watched, const QKeyEvent *key) const;
    void handleKey(const QKeyEvent *key);
    void patternChanged();
    void research();
    void searchNow();
    void step(bool forward);
    void makeCurrent(int index);
    void showMatches();
    void viewMoved();
    void showCount();
    void showError();
    void dropHighlights();

    TextArea m_area;
    QLineEdit *m_edit;
    QPushButton *m_next;
    QPushButton *m_previous;
    QCheckBox *m_case;
    QCheckBox *m_regex;
    QLabel *m_count;
    QToolButton *m_close;
    QTimer *m_changed; // coalesces the searches while the text keeps changing
    QPalette m_editPalette;
    QString m_editToolTip;

    bool m_open = false;
    TextSearch m_search;
    QVector<TextMatch> m_matches;
    int m_currentIndex = -1;
    QTextCursor m_current; // follows the current match's text while the document changes
};
