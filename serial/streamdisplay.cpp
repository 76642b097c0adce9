// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/streamdisplay.h"

#include "common/receiveview.h"

void StreamDisplay::setAnsiColours(bool on)
{
    if (on == m_ansiOn)
        return;
    endSequences();
    m_ansiOn = on;
}

void StreamDisplay::show(const QByteArray &chunk, bool hex, const QDateTime &arrival)
{
    if (hex) {
        showHex(chunk, arrival);
        return;
    }
    m_afterNotice = false;
    const QString text = m_decoder.decode(chunk);
    // Glued to the hex pairs, the first words would read as part of the dump.
    const bool ownLine = m_ownLineNext;
    m_ownLineNext = false;
    if (ownLine)
        m_stamper.startLine();
    QVector<StyledRun> runs;
    for (const LineStamper::Piece &piece : m_stamper.stamp(text, arrival)) {
        if (piece.stamp || !m_ansiOn)
            runs.append({piece.text, AnsiStyle()});
        else
            m_ansi.feed(piece.text, runs);
    }
    put(runs, ownLine);
}

void StreamDisplay::showHex(const QByteArray &chunk, const QDateTime &arrival)
{
    // The bytes shown as pairs are no text: a sequence they interrupt ends where it came to.
    endSequences();
    m_decoder.reset();
    m_ownLineNext = true;
    const bool lineOpen = !m_stamper.atLineStart();
    m_stamper.continueLine();
    // Three characters per byte: bytes that would be trimmed at once are not rendered at all.
    const int keepBytes = m_view->maxChars() / 3;
    const bool cutOff = chunk.size() > keepBytes;
    QString pairs = bytes_to_hex_text(cutOff ? chunk.right(keepBytes) : chunk);
    if (m_afterNotice && !cutOff) {
        m_afterNotice = false;
        if (m_stamper.isEnabled())
            pairs.prepend(LineStamper::stampOf(arrival));
        m_view->appendLine(pairs);
        return;
    }
    m_afterNotice = false;
    if (!m_stamper.isEnabled()) {
        m_view->appendText(pairs, cutOff);
        return;
    }
    pairs.prepend(LineStamper::stampOf(arrival));
    if (lineOpen && !cutOff)
        m_view->appendLine(pairs);
    else
        m_view->appendText(pairs, cutOff);
}

void StreamDisplay::showText(const QString &text, const QDateTime &at)
{
    if (text.isEmpty())
        return;
    const bool afterNotice = m_afterNotice;
    m_afterNotice = false;
    if (!m_stamper.isEnabled()) {
        m_stamper.stamp(text, at);
        if (afterNotice)
            m_view->appendLine(text);
        else
            m_view->appendText(text);
        return;
    }
    // Sent text is not part of the received line under way: it gets lines of its own.
    const bool lineOpen = !m_stamper.atLineStart();
    m_stamper.startLine();
    QVector<StyledRun> runs;
    for (const LineStamper::Piece &piece : m_stamper.stamp(text, at))
        runs.append({piece.text, AnsiStyle()});
    put(runs, lineOpen || afterNotice);
    m_ownLineNext = !m_stamper.atLineStart();
}

void StreamDisplay::restart()
{
    m_decoder.reset();
    endSequences();
}

void StreamDisplay::showNotice(const QString &text)
{
    m_stamper.startLine();
    if (m_view->atLineStart())
        m_view->appendText(text);
    else
        m_view->appendLine(text);
    m_ownLineNext = true;
    m_afterNotice = true;
}

void StreamDisplay::clear()
{
    m_view->clear();
    m_stamper.startLine();
    m_ownLineNext = false;
    m_afterNotice = false;
}

void StreamDisplay::put(const QVector<StyledRun> &runs, bool ownLine)
{
    QString text;
    ReceiveView::FormatRanges formats;
    if (runs.size() == 1 && runs.first().style.isPlain()) {
        text = runs.first().text;
    } else {
        // Under a flood only the newest text can be shown: what is older than twice the area is
        // not put together at all.
        int first = runs.size();
        int size = 0;
        while (first > 0 && size < 2 * m_view->maxChars())
            size += runs.at(--first).text.size();
        text.reserve(size);
        for (int i = first; i < runs.size(); ++i) {
            const StyledRun &run = runs.at(i);
            if (!run.style.isPlain())
                formats.append({text.size(), run.text.size(), formatOf(run.style)});
            text += run.text;
        }
    }
    if (ownLine)
        m_view->appendFormattedLine(text, formats);
    else
        m_view->appendFormatted(text, formats);
}

const QTextCharFormat &StreamDisplay::formatOf(const AnsiStyle &style)
{
    const int key = ((style.foreground + 1) * 17 + style.background + 1) * 2 + int(style.bold);
    auto it = m_formats.find(key);
    if (it == m_formats.end())
        it = m_formats.insert(key, charFormatOf(style));
    return *it;
}

void StreamDisplay::endSequences()
{
    if (m_ansi.hasPending()) {
        QVector<StyledRun> runs;
        m_ansi.takePending(runs);
        put(runs);
    }
    m_ansi.reset();
}
