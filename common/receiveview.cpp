// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/receiveview.h"

#include "common/findbar.h"

#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

// About one poll of a serial port.
const int kIdleGraceMs = 10;

} // namespace

void paintWhiteOnBlack(QWidget *area)
{
    QPalette palette = area->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::white);
    }
    area->setPalette(palette);
}

QString plainParagraph(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return html;
}

bool keepTextTail(QString &text, int maxChars, int maxBlocks)
{
    bool fills = false;
    // Counting line feeds only may keep a few blocks too many (lone CRs also end blocks); the
    // area's own block limit drops those.
    int breaks = 0;
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == QLatin1Char('\n') && ++breaks == maxBlocks) {
            text.remove(0, i + 1);
            fills = true;
            break;
        }
    }
    if (text.size() >= maxChars) {
        int from = text.size() - maxChars;
        if (text.at(from).isLowSurrogate())
            ++from;
        text.remove(0, from);
        fills = true;
    }
    return fills;
}

ReceiveView::ReceiveView(QPlainTextEdit *area, int maxChars, int maxBlocks)
    : ReceiveView(area, area->document(), maxChars, maxBlocks, false)
{
}

ReceiveView::ReceiveView(QTextEdit *area, int maxChars, int maxBlocks, Kind kind)
    : ReceiveView(area, area->document(), maxChars, maxBlocks, kind == Kind::Paragraphs)
{
}

ReceiveView::ReceiveView(QWidget *area, QTextDocument *doc, int maxChars, int maxBlocks, bool rich)
    : QObject(area)
    , m_area(area)
    , m_doc(doc)
    , m_maxChars(maxChars)
    , m_maxBlocks(maxBlocks)
    , m_rich(rich)
    , m_due(new QTimer(this))
    , m_text(area)
    , m_findBar(new FindBar(area))
{
    doc->setMaximumBlockCount(maxBlocks);
    m_due->setSingleShot(true);
    connect(m_due, &QTimer::timeout, this, &ReceiveView::insertPending);
    m_clock.start();

    QScrollBar *bar = m_text.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_adjusting)
            m_follow = value >= bar->maximum();
    });
    // The text grows after it was laid out, or the area changes size.
    connect(bar, &QScrollBar::rangeChanged, this, &ReceiveView::keepFollowing);
    connect(m_findBar, &FindBar::dismissed, this, &ReceiveView::followEnd);
    area->installEventFilter(this);
}

QTextDocument *ReceiveView::document() const
{
    return m_doc;
}

void ReceiveView::appendText(const QString &text, bool cutOff)
{
    appendFormatted(text, {}, cutOff);
}

bool ReceiveView::atLineStart() const
{
    if (!m_pendingText.isEmpty())
        return m_pendingText.endsWith(QLatin1Char('\n')) || m_pendingText.endsWith(QLatin1Char('\r'));
    return m_pendingReplaces || m_endsWithCr || m_doc->lastBlock().text().isEmpty();
}

void ReceiveView::appendLine(const QString &text)
{
    appendFormattedLine(text, {});
}

void ReceiveView::appendFormatted(const QString &text, const FormatRanges &formats, bool cutOff)
{
    if (text.isEmpty())
        return;
    if (cutOff) {
        m_pendingText = text;
        m_pendingFormats = formats;
        m_pendingReplaces = true;
    } else {
        for (QTextLayout::FormatRange range : formats) {
            range.start += m_pendingText.size();
            m_pendingFormats.append(range);
        }
        m_pendingText += text;
    }
    // While insertions wait, only the newest part can ever be shown.
    if (m_pendingText.size() > 2 * m_maxChars)
        m_pendingReplaces |= keepPendingTail();
    scheduleOrInsert();
}

void ReceiveView::appendFormattedLine(const QString &text, const FormatRanges &formats)
{
    const bool empty = m_pendingText.isEmpty() && (m_pendingReplaces || m_doc->isEmpty());
    if (empty) {
        appendFormatted(text, formats);
        return;
    }
    FormatRanges shifted = formats;
    for (QTextLayout::FormatRange &range : shifted)
        ++range.start;
    appendFormatted(QLatin1Char('\n') + text, shifted);
}

bool ReceiveView::keepPendingTail()
{
    const int before = m_pendingText.size();
    const bool fills = keepTextTail(m_pendingText, m_maxChars, m_maxBlocks);
    const int dropped = before - m_pendingText.size();
    if (dropped == 0 || m_pendingFormats.isEmpty())
        return fills;
    // The formats stay on the characters they were given for.
    FormatRanges kept;
    for (QTextLayout::FormatRange range : qAsConst(m_pendingFormats)) {
        const int end = range.start + range.length - dropped;
        range.start = qMax(0, range.start - dropped);
        range.length = end - range.start;
        if (range.length > 0)
            kept.append(range);
    }
    m_pendingFormats = kept;
    return fills;
}

void ReceiveView::appendParagraph(const QString &html)
{
    appendParagraphs(QStringList{html});
}

void ReceiveView::appendParagraphs(const QStringList &html)
{
    if (html.isEmpty())
        return;
    m_pendingParas << html;
    for (const QString &paragraph : html)
        m_pendingParaChars += paragraph.size();
    // Markup is longer than the text it shows, so this keeps at least what the area can hold.
    while (m_pendingParas.size() > 1 && (m_pendingParas.size() > m_maxBlocks ||
                                         m_pendingParaChars - m_pendingParas.first().size() > m_maxChars)) {
        m_pendingParaChars -= m_pendingParas.takeFirst().size();
        m_pendingReplaces = true;
    }
    scheduleOrInsert();
}

void ReceiveView::scheduleOrInsert()
{
    const qint64 wait = m_nextInsertMs - m_clock.elapsed();
    if (wait <= 0) {
        insertPending();
        return;
    }
    // While data keeps coming, insertions ride on its arrival, with everything held back so far.
    // The timer only brings held-back text in once nothing more has come for a little while past
    // the due time: firing right at it would insert between two arrivals and put off the next one.
    if (!m_due->isActive())
        m_due->start(int(wait) + kIdleGraceMs);
}

void ReceiveView::flush()
{
    insertPending();
}

void ReceiveView::clear()
{
    m_due->stop();
    m_pendingText.clear();
    m_pendingFormats.clear();
    m_pendingParas.clear();
    m_pendingParaChars = 0;
    m_pendingReplaces = false;
    m_endsWithCr = false;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(m_area))
        plain->clear();
    else
        static_cast<QTextEdit *>(m_area)->clear();
    m_doc->setMaximumBlockCount(m_maxBlocks);
}

void ReceiveView::insertPending()
{
    m_due->stop();
    if (m_pendingText.isEmpty() && m_pendingParas.isEmpty())
        return;
    QElapsedTimer cost;
    cost.start();
    const Place place = placeBeforeInsertion();
    {
        const QScopedValueRollback<bool> adjusting(m_adjusting, true);
        if (m_rich)
            insertRich(m_doc);
        else
            insertPlain(m_doc);
        keepPlace(place);
    }
    // When data floods in, the next insertion waits three times as long as this one took, so that
    // reading keeps most of the time; what arrives meanwhile goes in together with it.
    m_nextInsertMs = m_clock.elapsed() + 3 * cost.elapsed();
    emit inserted();
}

void ReceiveView::insertPlain(QTextDocument *doc)
{
    const bool replaces = keepPendingTail() || m_pendingReplaces;
    m_pendingReplaces = false;

    // One edit: dropping the oldest text and adding the new lays the last block out once.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    if (replaces) {
        edit.select(QTextCursor::Document);
        edit.removeSelectedText();
    } else {
        int excess = doc->characterCount() - 1 + m_pendingText.size() - m_maxChars;
        if (excess >= m_maxChars / 4) {
            if (doc->characterAt(excess).isLowSurrogate())
                ++excess;
            edit.setPosition(excess, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
    }
    edit.movePosition(QTextCursor::End);
    if (replaces)
        m_endsWithCr = false;
    // A CR already ends its line in the area: the LF of a CR LF that came in two pieces must not end
    // another one.
    const auto put = [&](int from, int length, const QTextCharFormat *format) {
        if (length <= 0)
            return;
        if (m_endsWithCr && m_pendingText.at(from) == QLatin1Char('\n')) {
            ++from;
            --length;
        }
        m_endsWithCr = false;
        if (length <= 0)
            return;
        const QString piece = m_pendingText.mid(from, length);
        if (format)
            edit.insertText(piece, *format);
        else
            edit.insertText(piece);
        m_endsWithCr = piece.endsWith(QLatin1Char('\r'));
    };
    if (m_pendingFormats.isEmpty() && !m_formatsUsed) {
        put(0, m_pendingText.size(), nullptr);
    } else {
        m_formatsUsed = true;
        const QTextCharFormat areaFormat;
        int at = 0;
        for (const QTextLayout::FormatRange &range : qAsConst(m_pendingFormats)) {
            put(at, range.start - at, &areaFormat);
            put(range.start, range.length, &range.format);
            at = range.start + range.length;
        }
        put(at, m_pendingText.size() - at, &areaFormat);
    }
    edit.endEditBlock();
    m_pendingText.clear();
    m_pendingFormats.clear();
}

void ReceiveView::insertRich(QTextDocument *doc)
{
    // Each paragraph is added as QTextEdit::append adds one with the cursor at the end, all in one
    // edit (the user's cursor may be anywhere).
    QTextCursor current(doc);
    current.movePosition(QTextCursor::End);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    if (m_pendingReplaces) {
        edit.select(QTextCursor::Document);
        edit.removeSelectedText();
    }
    m_pendingReplaces = false;
    edit.movePosition(QTextCursor::End);
    for (const QString &html : qAsConst(m_pendingParas)) {
        if (!doc->isEmpty())
            edit.insertBlock(current.blockFormat(), current.charFormat());
        else
            edit.setCharFormat(current.charFormat());
        edit.insertHtml(html);
    }
    trimFront(doc);
    edit.endEditBlock();
    m_pendingParas.clear();
    m_pendingParaChars = 0;
}

void ReceiveView::trimFront(QTextDocument *doc)
{
    const int excess = doc->characterCount() - 1 - m_maxChars;
    if (excess < m_maxChars / 4)
        return;
    // Whole paragraphs go, so that the oldest one shown still starts with its head.
    const QTextBlock first = doc->findBlock(excess);
    int cut = first.position();
    if (cut < excess)
        cut = first.next().isValid() ? first.next().position() : excess;
    QTextCursor trim(doc);
    trim.setPosition(cut, QTextCursor::KeepAnchor);
    trim.removeSelectedText();
}

ReceiveView::Place ReceiveView::placeBeforeInsertion() const
{
    Place place;
    const QScrollBar *bar = m_text.verticalScrollBar();
    place.follow = !m_findBar->holdsView() && (m_follow || bar->value() >= bar->maximum());
    if (!place.follow) {
        place.top = m_text.cursorForPosition(QPoint(0, 0));
        place.topUnits = m_text.scrollUnitsAt(place.top);
        place.value = bar->value();
    }
    return place;
}

void ReceiveView::keepPlace(const Place &place)
{
    if (place.follow) {
        followEnd();
        return;
    }
    // The line that was at the top stays there: the scroll bar moves by what was cut above it
    // (lines in a QPlainTextEdit, pixels in a QTextEdit). When that line itself was cut, the view
    // shows the oldest text left.
    m_text.verticalScrollBar()->setValue(place.value + m_text.scrollUnitsAt(place.top) - place.topUnits);
}

void ReceiveView::followEnd()
{
    m_follow = true;
    const QScopedValueRollback<bool> adjusting(m_adjusting, true);
    // A selection the user made stays; the view goes to the end all the same.
    if (!m_text.textCursor().hasSelection())
        m_text.moveCursor(QTextCursor::End);
    QScrollBar *bar = m_text.verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ReceiveView::keepFollowing()
{
    if (m_adjusting || !m_follow || m_findBar->holdsView())
        return;
    const QScopedValueRollback<bool> adjusting(m_adjusting, true);
    QScrollBar *bar = m_text.verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool ReceiveView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // End moves the cursor within its line where the user can type.
        if (key->key() == Qt::Key_End &&
            (mods == Qt::ControlModifier || (mods == Qt::NoModifier && m_text.isReadOnly()))) {
            followEnd();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
