// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// Puts "[HH:MM:SS.zzz] " (local time) in front of every line of a stream: the time the line's
// first character arrived. A line ends at LF; a CR before it belongs to the line.
//
// Whether a line has begun is followed also while stamping is off, so that switching it on or off
// takes effect at the next line start and never splits a line that is under way.
class LineStamper
{
public:
    // A piece of the stamped stream: received text or a stamp.
    struct Piece
    {
        QString text;
        bool stamp = false;
    };

    static QString stampOf(const QDateTime &arrival);

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // text arrived at `arrival`: the text, with a stamp before each line that starts in it when
    // stamping is on.
    QVector<Piece> stamp(const QString &text, const QDateTime &arrival);

    // No line is under way: the next character starts one (a new stream, a line break put in by
    // the display).
    void startLine() { m_atLineStart = true; }
    // A line is under way that did not come through stamp() (a hex dump).
    void continueLine() { m_atLineStart = false; }
    bool atLineStart() const { return m_atLineStart; }

private:
    bool m_enabled = false;
    bool m_atLineStart = true;
};
