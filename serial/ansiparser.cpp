// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/ansiparser.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QVarLengthArray>

namespace {

const QChar kEsc(0x1B);

// Both bounds are inclusive, so inRange(u, 0x30, 0x7E) accepts '0' and '~'.
bool inRange(int u, int low, int high)
{
    return u >= low && u <= high;
}

} // namespace

// Out-of-range numbers are clamped, not rejected: -1 gives entry 0 and 20 gives entry 15, so a
// caller must test for a negative colour first, as charFormatOf does.
QColor ansiColour(int index)
{
    static const QRgb tango[16] = {0x2E3436, 0xCC0000, 0x4E9A06, 0xC4A000, 0x3465A4, 0x75507B,
                                   0x06989A, 0xD3D7CF, 0x555753, 0xEF2929, 0x8AE234, 0xFCE94F,
                                   0x729FCF, 0xAD7FA8, 0x34E2E2, 0xEEEEEC};
    return QColor(tango[qBound(0, index, 15)]);
}

// Only the attributes a style sets are written. A negative colour leaves that property unset so
// the widget's own colour shows, and a plain style yields a default format.
QTextCharFormat charFormatOf(const AnsiStyle &style)
{
    QTextCharFormat format;
    if (style.foreground >= 0)
        format.setForeground(ansiColour(style.foreground));
    if (style.background >= 0)
        format.setBackground(ansiColour(style.background));
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

// Text outside sequences is emitted at once in the current style. A sequence is stepped one
// character at a time from its ESC, with from marking its start in this text and m_carried holding
// any part that arrived in earlier calls. Only finished CSI sequences have an effect; other
// finished sequences are dropped.
void AnsiParser::feed(const QString &text, QVector<StyledRun> &runs)
{
    const int n = text.size();
    int i = 0;
    int from = 0; // where the sequence under way starts in text; 0 when it began before
    while (i < n) {
        if (m_state == State::Text) {
            const int at = text.indexOf(kEsc, i);
            if (at < 0) {
                // With i == 0 the whole string is passed on without a copy from mid.
                emitText(runs, i == 0 ? text : text.mid(i));
                return;
            }
            if (at > i)
                emitText(runs, text.mid(i, at - i));
            m_state = State::Escape;
            from = at;
            i = at + 1;
            continue;
        }
        const State was = m_state;
        const Step step = this->step(text.at(i));
        if (step == Step::Malformed) {
            // Shown as it is; the character after it is looked at again, as text or as the start
            // of a new sequence.
            m_carried.append(text.constData() + from, i - from);
            takePending(runs);
            continue;
        }
        ++i;
        if (step == Step::Done) {
            // When the whole sequence lies in this text it is read in place; otherwise the earlier
            // part in m_carried is completed and read from there. Non-CSI sequences end here with
            // no effect.
            if (was == State::Csi && m_carried.isEmpty()) {
                finishCsi(QStringView(text).mid(from, i - from));
            } else if (was == State::Csi) {
                m_carried.append(text.constData() + from, i - from);
                finishCsi(m_carried);
            }
            m_carried.clear();
            m_state = State::Text;
        } else if (m_carried.size() + i - from >= kLongestSequence) {
            m_carried.append(text.constData() + from, i - from);
            takePending(runs);
        }
    }
    // The unfinished start is kept so the next call, where from stays 0, continues it.
    if (m_state != State::Text)
        m_carried.append(text.constData() + from, n - from);
}

// The given-up sequence is emitted in the current style, merged into the last run when the style
// matches.
void AnsiParser::takePending(QVector<StyledRun> &runs)
{
    if (!m_carried.isEmpty())
        emitText(runs, m_carried);
    m_carried.clear();
    m_state = State::Text;
}

void AnsiParser::reset()
{
    m_carried.clear();
    m_state = State::Text;
    m_style = AnsiStyle();
}

// Advances m_state by one character of a sequence and tells whether the sequence needs more, has
// ended, or cannot hold this character; feed never passes Text in.
AnsiParser::Step AnsiParser::step(QChar c)
{
    const ushort u = c.unicode();
    switch (m_state) {
    case State::Escape:
        if (u == '[') {
            m_state = State::Csi;
            m_csiIntermediate = false;
            return Step::More;
        }
        if (u == ']' || u == 'P' || u == 'X' || u == '^' || u == '_') {
            m_state = State::String;
            return Step::More;
        }
        if (inRange(u, 0x20, 0x2F)) {
            m_state = State::EscapeIntermediate;
            return Step::More;
        }
        // Any other character, such as a control or another ESC, is malformed: in "ESC ESC [m" the
        // first ESC is shown as text and the second starts the CSI.
        return inRange(u, 0x30, 0x7E) ? Step::Done : Step::Malformed;
    case State::EscapeIntermediate:
        if (inRange(u, 0x20, 0x2F))
            return Step::More;
        return inRange(u, 0x30, 0x7E) ? Step::Done : Step::Malformed;
    case State::Csi:
        // Parameter bytes, then intermediate bytes, then the final byte.
        if (inRange(u, 0x30, 0x3F))
            return m_csiIntermediate ? Step::Malformed : Step::More;
        if (inRange(u, 0x20, 0x2F)) {
            m_csiIntermediate = true;
            return Step::More;
        }
        return inRange(u, 0x40, 0x7E) ? Step::Done : Step::Malformed;
    // String content may be any character from 0x20 up, non-ASCII included. It ends at BEL or at
    // ESC followed by a backslash, and any other control character breaks it.
    case State::String:
        if (u == 0x07)
            return Step::Done;
        if (u == 0x1B) {
            m_state = State::StringEscape;
            return Step::More;
        }
        return u < 0x20 ? Step::Malformed : Step::More;
    case State::StringEscape:
        return u == '\\' ? Step::Done : Step::Malformed;
    case State::Text:
        break;
    }
    return Step::Malformed;
}

void AnsiParser::finishCsi(QStringView sequence)
{
    // A finished CSI always holds ESC, '[' and a final byte, and the mid drops those three:
    // "ESC[1;31m" (7 characters) gives "1;31", and "ESC[m" gives an empty list, read as a single
    // code 0 that resets the style.
    if (sequence.back() == QLatin1Char('m'))
        applySgr(sequence.mid(2, sequence.size() - 3));
}

void AnsiParser::applySgr(QStringView params)
{
    // The parameters, each a code (no digits: 0) and whether sub-parameters followed it after ':'.
    struct Parameter
    {
        int code;
        bool withSub;
    };
    QVarLengthArray<Parameter, 16> parts;
    Parameter part{0, false};
    for (const QChar c : params) {
        const ushort u = c.unicode();
        if (u == ';') {
            parts.append(part);
            part = {0, false};
        } else if (u == ':') {
            part.withSub = true;
        } else if (inRange(u, '0', '9')) {
            // Digits after ':' belong to sub-parameters and leave the code unchanged. The cap at
            // 100000 keeps a long run of digits from overflowing int.
            if (!part.withSub)
                part.code = qMin(part.code * 10 + (u - '0'), 100000);
        } else {
            // A private marker or an intermediate byte: some other sequence that ends in m.
            return;
        }
    }
    // The last part has no ';' after it, so it is appended here. "1;;31" thus gives 1, 0 and 31,
    // and the empty middle part resets the style.
    parts.append(part);

    for (int k = 0; k < parts.size(); ++k) {
        const int code = parts.at(k).code;
        if (code == 38 || code == 48 || code == 58) {
            // An extended colour: its arguments follow in the same part (38:5:n) or in the next
            // ones (38;5;n and 38;2;r;g;b), and are no codes of their own.
            if (!parts.at(k).withSub) {
                const int kind = k + 1 < parts.size() ? parts.at(k + 1).code : -1;
                // For "38;5;196" kind is 5 and k moves two on, to the 196, which the loop's
                // increment then passes. Kind 2 also skips r, g and b, and any other or missing
                // kind skips just the next part.
                k += kind == 5 ? 2 : kind == 2 ? 4 : 1;
            }
            continue;
        }
        // Bright codes map onto palette entries 8-15: 91 gives a foreground of 9 and 101 a
        // background of 9. Codes not listed leave the style as it is.
        if (code == 0)
            m_style = AnsiStyle();
        else if (code == 1)
            m_style.bold = true;
        else if (code == 22)
            m_style.bold = false;
        else if (inRange(code, 30, 37))
            m_style.foreground = qint8(code - 30);
        else if (code == 39)
            m_style.foreground = -1;
        else if (inRange(code, 40, 47))
            m_style.background = qint8(code - 40);
        else if (code == 49)
            m_style.background = -1;
        else if (inRange(code, 90, 97))
            m_style.foreground = qint8(code - 90 + 8);
        else if (inRange(code, 100, 107))
            m_style.background = qint8(code - 100 + 8);
    }
}

void AnsiParser::emitText(QVector<StyledRun> &runs, const QString &text) const
{
    // Runs already in the vector from earlier calls are joined too, so text in one style that is
    // split over several reads ends up in a single run.
    if (!runs.isEmpty() && runs.last().style == m_style)
        runs.last().text += text;
    else
        runs.append({text, m_style});
}
