// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/ansiparser.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>

namespace {

const QChar kEsc(0x1B);

// A parameter of an SGR sequence: no digits count as 0; long numbers stay out of the codes' range.
int sgrNumber(const QString &digits)
{
    int n = 0;
    for (const QChar c : digits) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return -1;
        n = qMin(n * 10 + (c.unicode() - '0'), 100000);
    }
    return n;
}

bool inRange(ushort u, ushort low, ushort high)
{
    return u >= low && u <= high;
}

} // namespace

QColor ansiColour(int index)
{
    static const QRgb tango[16] = {0x2E3436, 0xCC0000, 0x4E9A06, 0xC4A000, 0x3465A4, 0x75507B,
                                   0x06989A, 0xD3D7CF, 0x555753, 0xEF2929, 0x8AE234, 0xFCE94F,
                                   0x729FCF, 0xAD7FA8, 0x34E2E2, 0xEEEEEC};
    return QColor(tango[qBound(0, index, 15)]);
}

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

QVector<StyledRun> AnsiParser::feed(const QString &text)
{
    QVector<StyledRun> runs;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (m_state == State::Text) {
            const int at = text.indexOf(kEsc, i);
            if (at < 0) {
                emitText(runs, i == 0 ? text : text.mid(i));
                break;
            }
            if (at > i)
                emitText(runs, text.mid(i, at - i));
            m_state = State::Escape;
            m_sequence = kEsc;
            i = at + 1;
            continue;
        }
        const QChar c = text.at(i);
        const State was = m_state;
        switch (step(c)) {
        case Step::More:
            m_sequence += c;
            ++i;
            if (m_sequence.size() >= kLongestSequence)
                runs += takePending();
            break;
        case Step::Done:
            m_sequence += c;
            ++i;
            if (was == State::Csi)
                finishCsi();
            m_sequence.clear();
            m_state = State::Text;
            break;
        case Step::Malformed:
            // The character after it is looked at again, as text or as a new sequence.
            runs += takePending();
            break;
        }
    }
    return runs;
}

QVector<StyledRun> AnsiParser::takePending()
{
    QVector<StyledRun> runs;
    if (!m_sequence.isEmpty())
        emitText(runs, m_sequence);
    m_sequence.clear();
    m_state = State::Text;
    return runs;
}

void AnsiParser::reset()
{
    m_sequence.clear();
    m_state = State::Text;
    m_style = AnsiStyle();
}

AnsiParser::Step AnsiParser::step(QChar c)
{
    const ushort u = c.unicode();
    switch (m_state) {
    case State::Escape:
        if (u == '[') {
            m_state = State::Csi;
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
        return inRange(u, 0x30, 0x7E) ? Step::Done : Step::Malformed;
    case State::EscapeIntermediate:
        if (inRange(u, 0x20, 0x2F))
            return Step::More;
        return inRange(u, 0x30, 0x7E) ? Step::Done : Step::Malformed;
    case State::Csi:
        // Parameter bytes, then intermediate bytes, then the final byte.
        if (inRange(u, 0x30, 0x3F))
            return inRange(m_sequence.back().unicode(), 0x20, 0x2F) ? Step::Malformed : Step::More;
        if (inRange(u, 0x20, 0x2F))
            return Step::More;
        return inRange(u, 0x40, 0x7E) ? Step::Done : Step::Malformed;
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

void AnsiParser::finishCsi()
{
    // ESC [ parameters m; a private marker or an intermediate byte makes it some other sequence.
    if (m_sequence.back() != QLatin1Char('m'))
        return;
    const QString params = m_sequence.mid(2, m_sequence.size() - 3);
    for (const QChar c : params) {
        if (!c.isDigit() && c != QLatin1Char(';') && c != QLatin1Char(':'))
            return;
    }
    applySgr(params);
}

void AnsiParser::applySgr(const QString &params)
{
    const QStringList parts = params.split(QLatin1Char(';'));
    for (int k = 0; k < parts.size(); ++k) {
        const QString &part = parts.at(k);
        const int colon = part.indexOf(QLatin1Char(':'));
        const int code = sgrNumber(colon < 0 ? part : part.left(colon));
        if (code == 38 || code == 48 || code == 58) {
            // An extended colour: its arguments follow in the same part (38:5:n) or in the next
            // ones (38;5;n and 38;2;r;g;b), and are no codes of their own.
            if (colon < 0) {
                const int kind = k + 1 < parts.size() ? sgrNumber(parts.at(k + 1)) : -1;
                k += kind == 5 ? 2 : kind == 2 ? 4 : 1;
            }
            continue;
        }
        if (code == 0)
            m_style = AnsiStyle();
        else if (code == 1)
            m_style.bold = true;
        else if (code == 22)
            m_style.bold = false;
        else if (inRange(ushort(code), 30, 37))
            m_style.foreground = qint8(code - 30);
        else if (code == 39)
            m_style.foreground = -1;
        else if (inRange(ushort(code), 40, 47))
            m_style.background = qint8(code - 40);
        else if (code == 49)
            m_style.background = -1;
        else if (inRange(ushort(code), 90, 97))
            m_style.foreground = qint8(code - 90 + 8);
        else if (inRange(ushort(code), 100, 107))
            m_style.background = qint8(code - 100 + 8);
    }
}

void AnsiParser::emitText(QVector<StyledRun> &runs, const QString &text) const
{
    if (!runs.isEmpty() && runs.last().style == m_style)
        runs.last().text += text;
    else
        runs.append({text, m_style});
}
