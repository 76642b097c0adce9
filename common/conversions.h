// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// Conversions between what the user types or sees and the bytes on a link. All user data is GB18030.
QTextCodec *gb18030Codec();

// Reads two-digit hex pairs; only a space is skipped, and only where a pair would begin. A single
// trailing digit is dropped and the first invalid pair ends the conversion.
QByteArray hex_text_to_bytes(const QString &text);

// The same reading, telling also where it stopped and why, so that a box can show what it will not
// send while the user types.
struct HexReading
{
    enum class Stop {
        None,         // every pair was read (trailing spaces aside)
        LoneDigit,    // the text ends with one digit of a pair
        BadHighDigit, // the character where a pair begins is no hex digit
        BadLowDigit,  // the character after a pair's first digit is no hex digit
        ZeroByte,     // a pair reads 00 where the data ends at a zero byte
    };
    QByteArray bytes;
    Stop stop = Stop::None;
    int stopAt = -1; // index of the first character not read (the start of the failing pair)
    int badAt = -1;  // index of the character that ended the reading
};
// With zeroEnds the reading also stops at the first pair that reads 00, as for links whose data
// ends at a zero byte.
HexReading read_hex_text(const QString &text, bool zeroEnds = false);
// Two upper-case hex digits and one space per byte.
QString bytes_to_hex_text(const QByteArray &bytes);
QByteArray text_to_bytes(const QString &text);
// Decodes up to, not including, the first zero byte.
QString bytes_to_text(const QByteArray &bytes);

// What a display shows of bytes that may be more than it can hold: the newest maxChars characters of
// their hex rendering (only the bytes that fit are converted) or of their text up to the first zero
// byte. Text is decoded whole and then cut at a character: GB18030 cannot be decoded from the middle,
// where a cut inside a character may still read as other, valid characters.
QString newest_shown_text(const QByteArray &bytes, bool hex, int maxChars);

// Decodes a byte stream that arrives in chunks: a character cut between two chunks is carried over
// and completed by the next one. A zero byte hides the rest of its chunk and restarts the decoder.
class Gb18030StreamDecoder
{
public:
    QString decode(const QByteArray &chunk);
    void reset() { m_pending.clear(); }

private:
    QByteArray m_pending; // the start of a character whose last bytes are still to come
};
