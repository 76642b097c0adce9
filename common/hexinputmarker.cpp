// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hexinputmarker.h"

#include "common/conversions.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCharFormat>

// Both kinds of box use this format: a pale red background under a red wavy line, over the
// characters that will not be sent.
QTextCharFormat HexInputMarker::unsentFormat()
{
    QTextCharFormat f;
    f.setBackground(QColor(255, 205, 205));
    f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    f.setUnderlineColor(QColor(210, 0, 0));
    return f;
}

namespace {

// A multi-line box names the line too, so that the place can be found without counting.
QString placeOf(const QString &text, int index)
{
    if (!text.contains(QLatin1Char('\n')))
        return HexPreview::tr("第%1个字符").arg(index + 1);
    // The search back starts at the character before index, so a newline at index itself does not
    // count; with no newline, -1 + 1 gives 0. For "ab\ncd" and index 4, lineStart is 3, the line
    // is 2 and the character is 2.
    const int lineStart = index == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), index - 1) + 1;
    const int line = text.leftRef(index).count(QLatin1Char('\n')) + 1;
    return HexPreview::tr("第%1行第%2个字符").arg(line).arg(index - lineStart + 1);
}

QString named(QChar c)
{
    // Whitespace would show as nothing between quotes, so these four characters are named; any
    // other character is quoted as it is.
    switch (c.unicode()) {
    case ' ':
        return HexPreview::tr("空格");
    case '\n':
        return HexPreview::tr("换行");
    case '\t':
        return HexPreview::tr("制表符");
    case '\r':
        return HexPreview::tr("回车");
    default:
        return QStringLiteral("“%1”").arg(c);
    }
}

QString reasonFor(const HexReading &r, const QString &text)
{
    // The place is where sending stops (stopAt), and the character blamed is at badAt. For a bad
    // second digit, the message quotes the first digit at stopAt and then names the bad one.
    const QString place = placeOf(text, r.stopAt);
    const QChar bad = text.at(r.badAt);
    switch (r.stop) {
    case HexReading::Stop::LoneDigit:
        return HexPreview::tr("最后的“%1”只有一位数字，不发送：一个字节要两位数字。").arg(bad);
    case HexReading::Stop::BadHighDigit:
        if (bad.isSpace())
            return HexPreview::tr("从%1起不发送：%2不分隔字节，只有空格可以。").arg(place, named(bad));
        return HexPreview::tr("从%1起不发送：%2不是十六进制数字。").arg(place, named(bad));
    case HexReading::Stop::BadLowDigit:
        if (bad == QLatin1Char(' '))
            return HexPreview::tr("从%1起不发送：“%2”后面是空格，一个字节的两位数字要连着写。")
                .arg(place, text.at(r.stopAt));
        return HexPreview::tr("从%1起不发送：“%2”后面的%3不是十六进制数字，一个字节要两位数字。")
            .arg(place, text.at(r.stopAt), named(bad));
    case HexReading::Stop::ZeroByte:
        return HexPreview::tr("从%1起不发送：字节00结束数据。").arg(place);
    case HexReading::Stop::None:
        break;
    }
    // Stop::None gives no reason; of() calls this only when reading stopped early.
    return QString();
}

} // namespace

HexPreview HexPreview::of(const QString &text, bool zeroEnds)
{
    const HexReading r = read_hex_text(text, zeroEnds);
    HexPreview p;
    // bytes counts only what was read before any stop. unsentFrom is set only when reading stopped
    // early.
    p.bytes = r.bytes.size();
    p.explanation = tr("将发送%1个字节。").arg(p.bytes);
    if (r.stop != HexReading::Stop::None) {
        p.unsentFrom = r.stopAt;
        p.explanation += QLatin1Char('\n') + reasonFor(r, text);
    }
    return p;
}

// The marker is parented to the box, so it goes with it. The box's own tooltip is kept and put
// back whenever hex is off or the box is empty.
HexInputMarker::HexInputMarker(QWidget *box, QCheckBox *hex, bool zeroEnds)
    : QObject(box)
    , m_box(box)
    , m_hex(hex)
    , m_zeroEnds(zeroEnds)
    , m_ownToolTip(box->toolTip())
{
    connect(hex, &QCheckBox::toggled, this, &HexInputMarker::update);
}

HexInputMarker::HexInputMarker(QPlainTextEdit *box, QCheckBox *hex, bool zeroEnds)
    : HexInputMarker(static_cast<QWidget *>(box), hex, zeroEnds)
{
    m_plain = box;
    connect(box, &QPlainTextEdit::textChanged, this, &HexInputMarker::update);
    // update() runs only here and in the line-edit constructor, once m_plain or m_line is set,
    // because text() reads whichever one is set.
    update();
}

HexInputMarker::HexInputMarker(QLineEdit *box, QCheckBox *hex, bool zeroEnds)
    : HexInputMarker(static_cast<QWidget *>(box), hex, zeroEnds)
{
    m_line = box;
    connect(box, &QLineEdit::textChanged, this, &HexInputMarker::update);
    update();
}

QString HexInputMarker::text() const
{
    return m_plain ? m_plain->toPlainText() : m_line->text();
}

void HexInputMarker::update()
{
    const QString typed = text();
    // An empty box sends nothing at all, hex or not: there is nothing to explain.
    if (!m_hex->isChecked() || typed.isEmpty()) {
        mark(-1, 0);
        m_box->setToolTip(m_ownToolTip);
        return;
    }
    const HexPreview p = HexPreview::of(typed, m_zeroEnds);
    // Marks from the first unsent character to the end: with 10 characters and unsentFrom 6, the
    // last 4.
    mark(p.unsentFrom, p.unsentFrom < 0 ? 0 : typed.size() - p.unsentFrom);
    m_box->setToolTip(p.explanation);
}

void HexInputMarker::mark(int from, int length)
{
    // When nothing is marked and nothing is to be, no empty selection list or event is sent on
    // each keystroke.
    if (from == m_markedFrom && from < 0)
        return;
    m_markedFrom = from;
    if (m_plain) {
        QList<QTextEdit::ExtraSelection> marks;
        if (from >= 0) {
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(m_plain->document());
            s.cursor.setPosition(from);
            s.cursor.setPosition(from + length, QTextCursor::KeepAnchor);
            s.format = unsentFormat();
            marks << s;
        }
        m_plain->setExtraSelections(marks);
        return;
    }
    // A line edit formats parts of its text only through the input method's attributes; an event
    // without text changes nothing else. Their start counts from the cursor.
    QList<QInputMethodEvent::Attribute> attributes;
    // Marking from 6 with the cursor at 10 gives the attribute a start of -4.
    if (from >= 0)
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                   from - m_line->cursorPosition(), length, unsentFormat());
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(m_line, &event);
}
