// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/nmeaframer.h"

#include <cstring>

NmeaFramer::Body NmeaFramer::next(const char *&p, const char *end)
{
    while (p < end) {
        const char *bodyStart = p; // where this chunk's part of the body begins
        if (m_pending.isEmpty()) {
            // Between sentences only a "$" matters: a "*" or a zero byte before it drops nothing.
            const auto *dollar = static_cast<const char *>(std::memchr(p, '$', size_t(end - p)));
            if (!dollar) {
                p = end;
                break;
            }
            bodyStart = p = dollar + 1;
        }
        // The body ends at the first "*"; a zero byte before it drops the sentence, and so does
        // the byte that would make it longer than kMaxSentenceBytes.
        const qsizetype held = m_pending.isEmpty() ? 0 : m_pending.size() - 1;
        const qsizetype room = kMaxSentenceBytes - held;
        const qsizetype window = qMin<qsizetype>(end - p, room + 1);
        const char *q = p;
        const char *const stop = p + window;
        while (q < stop && *q != '*' && *q != '\0')
            ++q;
        if (q == stop) {
            if (q - p > room) {
                m_pending.clear(); // too long: look for the next "$" from the byte that overflowed
                p = q - 1;
                continue;
            }
            if (m_pending.isEmpty())
                m_pending.append('$');
            m_pending.append(p, int(q - p));
            p = end;
            break;
        }
        if (*q == '\0') {
            m_pending.clear();
            p = q + 1;
            continue;
        }
        // A complete sentence. An empty body ("$*") is nothing.
        p = q + 1;
        if (m_pending.isEmpty()) {
            if (q > bodyStart)
                return Body{bodyStart, q - bodyStart};
            continue;
        }
        m_pending.append(bodyStart, int(q - bodyStart));
        m_completed = m_pending.mid(1);
        m_pending.clear();
        if (!m_completed.isEmpty())
            return Body{m_completed.constData(), m_completed.size()};
    }
    return Body();
}

NmeaFields::NmeaFields(const QString &sentence)
    : text(sentence)
{
    const QChar *d = text.constData();
    const int n = text.size();
    int start = 0;
    for (int i = 0; i < n; ++i)
        if (d[i] == QLatin1Char(',')) {
            at.append(QStringRef(&text, start, i - start));
            start = i + 1;
        }
    at.append(QStringRef(&text, start, n - start));
}
