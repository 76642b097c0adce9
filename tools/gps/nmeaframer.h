// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QVarLengthArray>

// Cuts a byte stream into sentences: a sentence is whatever lies between a "$" and the next "*";
// the checksum after it is never looked at.
//
// Bytes are taken strictly in arrival order, so how the source cuts them into chunks never matters:
// a zero byte drops the unfinished sentence before it, a "*" without a "$" before it is skipped, and
// a "$" after a "*" begins the next sentence.
class NmeaFramer
{
public:
    // Longest sentence body (the bytes between "$" and "*") that is handled: 30719 characters of
    // four GB18030 bytes each fit. A sentence that grows past it without a "*" is dropped whole,
    // and the search for the next "$" goes on from the byte that made it too long; the framer never
    // holds more than this plus the "$" between two chunks.
    static constexpr int kMaxSentenceBytes = 128 * 1024;

    struct Body
    {
        const char *data = nullptr;
        qsizetype size = 0; // 0: the bytes ran out before a sentence was complete
    };
    // Reads on from p until a sentence with a body is complete or the bytes end, and leaves p just
    // past what it read. The body stays valid until the next call, and as long as the bytes do.
    Body next(const char *&p, const char *end);

    // Forgets the unfinished sentence.
    void clear() { m_pending.clear(); }
    // Bytes held for the next chunk: the unfinished sentence from its "$" on.
    qsizetype buffered() const { return m_pending.size(); }

private:
    QByteArray m_pending; // "$" and the unfinished body, or empty outside a sentence
    QByteArray m_completed;
};

// A sentence's text split at every ",", empty fields kept; field 0 is the name.
struct NmeaFields
{
    explicit NmeaFields(const QString &sentence);
    NmeaFields(const NmeaFields &) = delete; // the pieces point into text
    NmeaFields &operator=(const NmeaFields &) = delete;
    int size() const { return at.size(); }
    const QStringRef &operator[](int i) const { return at[i]; }

    const QString text;
    QVarLengthArray<QStringRef, 32> at;
};
