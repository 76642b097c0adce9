// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/conversions.h"
#include "serial/ansiparser.h"
#include "serial/linestamper.h"

#include <QDateTime>
#include <QHash>

class ReceiveView;

// A receive area for a byte stream: each chunk shown as GB18030 text (a character split between
// chunks shown whole; a zero byte hides the rest of its chunk) or as hex pairs, in a bounded view.
// Text that follows a hex dump starts a line of its own.
//
// Two choices, both off until set:
// - ANSI colours: the SGR sequences in the text colour it, other escape sequences are left out
//   (see AnsiParser). Off, they show as they are. Switched off, a sequence that has begun is shown
//   as far as it came.
// - Time stamps: every line starts with the time its first byte arrived (see LineStamper), from
//   the next line start on; in hex every chunk is a stamped line of its own. Text that is not part
//   of the stream (showText) is then a line of its own too, stamped with its own time, and what
//   arrives after it starts a new line.
class StreamDisplay
{
public:
    // view: a stream view, owned by its area.
    explicit StreamDisplay(ReceiveView *view)
        : m_view(view)
    {
    }

    ReceiveView *view() const { return m_view; }

    void setAnsiColours(bool on);
    void setTimeStamps(bool on) { m_stamper.setEnabled(on); }

    // arrival: when the chunk was read, for the time stamps.
    void show(const QByteArray &chunk, bool hex, const QDateTime &arrival = QDateTime());
    // Text that is not part of the stream (the echo of a send), in order with it; at: when it was
    // sent.
    void showText(const QString &text, const QDateTime &at = QDateTime());
    // A line of the program's own (what an auto-answer rule did), between lines of the stream:
    // what arrives after it starts a new line.
    void showNotice(const QString &text);
    // A new connection is a new stream: a character cut off by the last one is not completed, an
    // escape sequence cut off is shown as far as it came, and the colours start plain.
    void restart();
    // Empties the area; the next text starts a line.
    void clear();

private:
    void showHex(const QByteArray &chunk, const QDateTime &arrival);
    // Appends the runs, on a line of their own when ownLine.
    void put(const QVector<StyledRun> &runs, bool ownLine = false);
    // Shows what has come of an unfinished escape sequence and starts the colours plain.
    void endSequences();
    const QTextCharFormat &formatOf(const AnsiStyle &style);

    ReceiveView *m_view;
    Gb18030StreamDecoder m_decoder;
    AnsiParser m_ansi;
    QHash<int, QTextCharFormat> m_formats; // made once per style
    LineStamper m_stamper;
    bool m_ansiOn = false;
    // The next text starts a line of its own: it follows a hex dump or a stamped echo.
    bool m_ownLineNext = false;
    bool m_afterNotice = false; // the area ends with a notice line
};
