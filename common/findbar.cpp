// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/findbar.h"

#include "common/settingsstore.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// While text keeps coming in, the matches are looked for again at most this often. One search of
// a full area (some 80 K characters) takes about a millisecond.
const int kResearchMs = 150;
// Up to this many matches all are highlighted; beyond it only those in view (and the current one),
// again whenever the view moves. Every highlight is a cursor that the document moves along at each
// line it inserts or cuts: with a match on each of the area's 800 lines, a flood slowed down twenty
// times. The count still counts them all.
const int kHighlightAll = 200;
// Marks the area's extra selections that are the bar's own.
const int kOwnSelection = QTextFormat::UserProperty + 0x4642;

// Builds one highlight over a match: orange for the current match and yellow for the others, with
// black text so both stay readable. kOwnSelection is the mark that othersOnly() uses to tell these
// highlights from the area's own.
QTextEdit::ExtraSelection highlight(QTextDocument *doc, const TextMatch &match, bool current)
{
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(doc);
    s.cursor.setPosition(match.position);
    s.cursor.setPosition(match.end(), QTextCursor::KeepAnchor);
    s.format.setBackground(current ? QColor(255, 140, 0) : QColor(255, 230, 0));
    s.format.setForeground(Qt::black);
    s.format.setProperty(kOwnSelection, true);
    return s;
}

// Drops the bar's highlights and keeps every extra selection the area set itself, so the bar can
// replace or clear its highlights without touching the area's.
QList<QTextEdit::ExtraSelection> othersOnly(QList<QTextEdit::ExtraSelection> selections)
{
    selections.erase(std::remove_if(selections.begin(), selections.end(),
                                    [](const QTextEdit::ExtraSelection &s) {
                                        return s.format.hasProperty(kOwnSelection);
                                    }),
                     selections.end());
    return selections;
}

// True only for a widget hidden by an explicit hide() or setVisible(false), not for one that has
// merely not been shown yet.
bool explicitlyHidden(const QWidget *w)
{
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

FindBar::FindBar(QWidget *area)
    : m_area(area)
    , m_edit(new QLineEdit(this))
    , m_next(new QPushButton(tr("下一个"), this))
    , m_previous(new QPushButton(tr("上一个"), this))
    , m_case(new QCheckBox(tr("区分大小写"), this))
    , m_regex(new QCheckBox(tr("正则表达式"), this))
    , m_count(new QLabel(this))
    , m_close(new QToolButton(this))
    , m_changed(new QTimer(this))
{
    setObjectName(QStringLiteral("findBar"));
    m_edit->setObjectName(QStringLiteral("findBar_edit"));
    m_next->setObjectName(QStringLiteral("findBar_next"));
    m_previous->setObjectName(QStringLiteral("findBar_previous"));
    m_case->setObjectName(QStringLiteral("findBar_case"));
    m_regex->setObjectName(QStringLiteral("findBar_regex"));
    m_count->setObjectName(QStringLiteral("findBar_count"));
    m_close->setObjectName(QStringLiteral("findBar_close"));

    m_edit->setPlaceholderText(tr("查找"));
    m_edit->setToolTip(tr("Enter：下一个；Shift+Enter：上一个；Esc：关闭"));
    m_next->setToolTip(tr("下一个 (F3)"));
    m_previous->setToolTip(tr("上一个 (Shift+F3)"));
    m_close->setToolTip(tr("关闭 (Esc)"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAutoRaise(true);
    m_editPalette = m_edit->palette();
    m_editToolTip = m_edit->toolTip();
    // The count label is wide enough for five digits on each side, so the row does not shift as
    // the count grows.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("00000/00000")));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A click leaves the focus in the edit, where the user goes on typing.
    const QList<QWidget *> controls{m_previous, m_next, m_case, m_regex, m_close};
    for (QWidget *w : controls)
        w->setFocusPolicy(Qt::TabFocus);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_case);
    row->addWidget(m_regex);
    row->addWidget(m_count);
    row->addWidget(m_close);

    // The timer is single-shot. research() starts it only while it is idle and searchNow() stops
    // it, so a stream of changes gives one search per interval.
    m_changed->setSingleShot(true);
    m_changed->setInterval(kResearchMs);
    connect(m_changed, &QTimer::timeout, this, &FindBar::searchNow);
    connect(m_area.document(), &QTextDocument::contentsChanged, this, &FindBar::research);
    connect(m_edit, &QLineEdit::textChanged, this, &FindBar::patternChanged);
    connect(m_case, &QCheckBox::toggled, this, &FindBar::patternChanged);
    connect(m_regex, &QCheckBox::toggled, this, &FindBar::patternChanged);
    connect(m_next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QToolButton::clicked, this, &FindBar::dismiss);
    // Scrolling matters only beyond kHighlightAll matches, where only the lines in view carry
    // highlights.
    connect(m_area.verticalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::viewMoved);

    placeUnder(area);
    area->installEventFilter(this);
    m_edit->installEventFilter(this);
    for (QWidget *w : controls)
        w->installEventFilter(this);
    showCount();
}

void FindBar::placeUnder(QWidget *area)
{
    QWidget *parent = area->parentWidget();
    if (!parent) {
        // An area on its own: the bar lies over its bottom edge.
        setParent(area);
        hide();
        return;
    }
    auto *box = new QWidget(parent);
    box->setObjectName(area->objectName() + QStringLiteral("_findBox"));
    box->setSizePolicy(area->sizePolicy());
    // Read before the area moves into the box, because the box takes over this hidden state. The
    // area itself is then made visible inside the box.
    const bool hidden = explicitlyHidden(area);
    QLayoutItem *replaced = parent->layout() ? parent->layout()->replaceWidget(area, box) : nullptr;
    auto *splitter = qobject_cast<QSplitter *>(parent);
    // The layout hands back the item that held the area and no longer owns it, so it is deleted
    // here.
    if (replaced) {
        delete replaced;
    } else if (splitter && splitter->indexOf(area) >= 0) {
        splitter->replaceWidget(splitter->indexOf(area), box);
    } else {
        box->setGeometry(area->geometry());
        // With no layout, nothing shows the new box along with its parent. It is shown here when
        // the parent is already visible and the area was not hidden.
        if (!hidden && parent->isVisible())
            box->show();
    }
    if (hidden)
        box->hide();
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(area, 1);
    column->addWidget(this);
    area->setVisible(true);
    // The bar stays hidden, and takes no room in the column, until open().
    hide();
}

void FindBar::remember(const SettingsGroup &settings, const QString &prefix)
{
    settings.add(prefix + QStringLiteral("Case"), m_case);
    settings.add(prefix + QStringLiteral("Regex"), m_regex);
}

// Lays the bar over an area that has no parent before showing it. It selects the pattern so typing
// replaces it, then searches at once: searchNow() does nothing while the bar is closed.
void FindBar::open()
{
    m_open = true;
    layOver();
    show();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
    searchNow();
}

void FindBar::layOver()
{
    const QWidget *area = m_area.widget();
    // Only a parentless area holds the bar as its child; in the box, the column layout places the
    // bar.
    if (parentWidget() != area)
        return;
    const int h = sizeHint().height();
    setGeometry(0, area->height() - h, area->width(), h);
    raise();
}

void FindBar::dismiss()
{
    // A second call returns at once, so dismissed() is emitted once per opening.
    if (!m_open)
        return;
    m_open = false;
    // Stops the pending search and drops the matches, the current cursor and the bar's highlights,
    // so the next open() starts from a fresh search.
    m_changed->stop();
    hide();
    m_matches.clear();
    m_currentIndex = -1;
    m_current = QTextCursor();
    dropHighlights();
    showCount();
    m_area.widget()->setFocus(Qt::OtherFocusReason);
    emit dismissed();
}

void FindBar::findNext()
{
    step(true);
}

void FindBar::findPrevious()
{
    step(false);
}

bool FindBar::handlesKey(QObject *watched, const QKeyEvent *key) const
{
    // Ctrl+F is taken even while the bar is closed, so that it can open it; the other keys are
    // taken only while open. Masking the keypad flag lets the keypad's Enter count as a plain
    // Enter.
    if (key->matches(QKeySequence::Find))
        return true;
    if (!m_open)
        return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plainOrShift = mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_F3:
        return plainOrShift;
    case Qt::Key_Escape:
        return mods == Qt::NoModifier;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is taken only in the edit, so in the area it still ends a line.
        return watched == m_edit && plainOrShift;
    default:
        return false;
    }
}

void FindBar::handleKey(const QKeyEvent *key)
{
    // Runs only for keys that handlesKey() accepted, so any key other than Find or Escape is F3 or
    // Enter. Shift picks the previous match, otherwise the next.
    if (key->matches(QKeySequence::Find))
        open();
    else if (key->key() == Qt::Key_Escape)
        dismiss();
    else
        step(!(key->modifiers() & Qt::ShiftModifier));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handlesKey(watched, key)) {
            // Claimed at the override too, so that no shortcut of the window takes the key.
            if (event->type() == QEvent::KeyPress)
                handleKey(key);
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == m_area.widget()) {
        layOver();
        viewMoved();
    }
    return false;
}

void FindBar::patternChanged()
{
    m_search = TextSearch(m_edit->text(), m_case->isChecked(), m_regex->isChecked());
    showError();
    // An empty or invalid pattern clears the matches, the current match and the highlights at
    // once, without waiting for the timer; the count then reads 0/0.
    if (m_search.isEmpty() || !m_search.isValid()) {
        m_changed->stop();
        m_matches.clear();
        m_currentIndex = -1;
        m_current = QTextCursor();
        dropHighlights();
        showCount();
        return;
    }
    searchNow();
}

void FindBar::research()
{
    // The timer is started only when idle and is never restarted. With text arriving every few
    // milliseconds, a restart would put the search off for as long as the flood lasted; this way
    // it runs once every kResearchMs.
    if (m_open && !m_search.isEmpty() && m_search.isValid() && !m_changed->isActive())
        m_changed->start();
}

void FindBar::searchNow()
{
    m_changed->stop();
    if (!m_open)
        return;
    m_matches = m_search.findAll(m_area.document());
    // The current match stays on its text, which the document carried along; when that text is
    // gone the next match takes its place. Without one the search starts at the top of the view.
    const bool hadCurrent = !m_current.isNull();
    const int from =
        hadCurrent ? m_current.selectionStart() : m_area.cursorForPosition(QPoint(0, 0)).position();
    const int index = MatchSteps::firstFrom(m_matches, from);
    const TextMatch held{m_current.selectionStart(), m_current.selectionEnd() - m_current.selectionStart()};
    // Example: the current match covers 10 to 15, and a line inserted above it moves m_current to
    // 40 to 45. If the match found from 40 is again 40 to 45, only the index is updated and the
    // area's selection and view are left alone. If that text was cut, the match differs, and
    // makeCurrent() selects it.
    if (index >= 0 && (!hadCurrent || !(m_matches.at(index) == held))) {
        makeCurrent(index);
        return;
    }
    m_currentIndex = index;
    // A negative index leaves no current match, and the stale cursor is dropped.
    if (index < 0)
        m_current = QTextCursor();
    showMatches();
    showCount();
}

void FindBar::step(bool forward)
{
    // A search still waiting on the timer runs first, so the step moves over the matches of the
    // text as it is now.
    if (m_changed->isActive())
        searchNow();
    const int index = MatchSteps::step(m_matches.size(), m_currentIndex, forward);
    // A negative index from MatchSteps::step changes nothing.
    if (index >= 0)
        makeCurrent(index);
}

void FindBar::makeCurrent(int index)
{
    const TextMatch &match = m_matches.at(index);
    m_currentIndex = index;
    // The cursor lives on the document, so it moves with later insertions and cuts; this lets
    // searchNow() find the same text again.
    m_current = QTextCursor(m_area.document());
    m_current.setPosition(match.position);
    m_current.setPosition(match.end(), QTextCursor::KeepAnchor);
    // Selecting it in the area brings it into view.
    m_area.setTextCursor(m_current);
    showMatches();
    showCount();
}

void FindBar::showMatches()
{
    QList<QTextEdit::ExtraSelection> selections = othersOnly(m_area.extraSelections());
    const int n = m_matches.size();
    int from = 0;
    int to = n;
    // With one match on each line and 40 lines in view, this highlights about 40 matches instead
    // of thousands.
    if (n > kHighlightAll) {
        // The lines in view, whole.
        const QRect view = m_area.widget()->viewport()->rect();
        const QTextBlock top = m_area.cursorForPosition(view.topLeft()).block();
        const QTextBlock bottom = m_area.cursorForPosition(view.bottomRight()).block();
        from = MatchSteps::indexFrom(m_matches, top.position());
        to = MatchSteps::indexFrom(m_matches, bottom.position() + bottom.length());
    }
    QTextDocument *doc = m_area.document();
    // A current match outside the range in view is highlighted as well, so it keeps its orange
    // mark.
    if (m_currentIndex >= 0 && (m_currentIndex < from || m_currentIndex >= to))
        selections.append(highlight(doc, m_matches.at(m_currentIndex), true));
    for (int i = from; i < to; ++i)
        selections.append(highlight(doc, m_matches.at(i), i == m_currentIndex));
    m_area.setExtraSelections(selections);
}

// Only above kHighlightAll does the set of highlights depend on what is in view.
void FindBar::viewMoved()
{
    // Matches not looked for again yet may be out of place: the coming search shows them.
    if (m_open && m_matches.size() > kHighlightAll && !m_changed->isActive())
        showMatches();
}

void FindBar::dropHighlights()
{
    const QList<QTextEdit::ExtraSelection> all = m_area.extraSelections();
    const QList<QTextEdit::ExtraSelection> others = othersOnly(all);
    // setExtraSelections() runs only when the bar had highlights to remove.
    if (others.size() != all.size())
        m_area.setExtraSelections(others);
}

void FindBar::showCount()
{
    // The current match counts from 1: index 2 of 7 matches reads "3/7", and no current match
    // reads "0/7".
    m_count->setText(QStringLiteral("%1/%2").arg(m_currentIndex + 1).arg(m_matches.size()));
}

void FindBar::showError()
{
    if (m_search.isValid()) {
        m_edit->setPalette(m_editPalette);
        m_edit->setToolTip(m_editToolTip);
        return;
    }
    // An invalid pattern turns the edit pink and puts the error in its tooltip. The offset counts
    // from 1, so an error at offset 0 reads as the first character.
    QPalette bad = m_editPalette;
    bad.setColor(QPalette::Base, QColor(255, 200, 200));
    bad.setColor(QPalette::Text, Qt::black);
    m_edit->setPalette(bad);
    m_edit->setToolTip(
        tr("正则表达式有误（第 %1 个字符）：%2").arg(m_search.errorOffset() + 1).arg(m_search.errorString()));
}
