// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/linestamper.h"

QString LineStamper::stampOf(const QDateTime &arrival)
{
    return QLatin1Char('[') + arrival.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1String("] ");
}

QVector<LineStamper::Piece> LineStamper::stamp(const QString &text, const QDateTime &arrival)
{
    QVector<Piece> pieces;
    if (text.isEmpty())
        return pieces;
    if (!m_enabled) {
        m_atLineStart = text.endsWith(QLatin1Char('\n'));
        pieces.append({text, false});
        return pieces;
    }
    const QString stamp = stampOf(arrival);
    int from = 0;
    // Each pass takes one line up to and including its LF, or the tail without one; from a line
    // start, "ab\ncd" gives stamp, "ab\n", stamp, "cd" and leaves no line start.
    while (from < text.size()) {
        if (m_atLineStart)
            pieces.append({stamp, true});
        const int end = text.indexOf(QLatin1Char('\n'), from);
        const int next = end < 0 ? text.size() : end + 1;
        // When the text is a single piece it is passed on whole instead of copied with mid().
        pieces.append({from == 0 && next == text.size() ? text : text.mid(from, next - from), false});
        // Only a piece that ended at LF leaves the next character at a line start.
        m_atLineStart = end >= 0;
        from = next;
    }
    return pieces;
}
