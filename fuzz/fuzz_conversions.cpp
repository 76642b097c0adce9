// SPDX-License-Identifier: GPL-3.0-or-later
// Hex and GB18030 conversions of the serial assistant.
//
// Input: one byte for the number of piece sizes, the piece sizes at the very end, and the bytes in
// between. The bytes are used as link data, as typed text (hex parsing), and as a list of Unicode
// scalar values (three bytes each) for the text round trip.
#include "fuzzsupport.h"

#include "common/conversions.h"

#include <QByteArray>
#include <QString>

#include <cctype>

namespace {

QByteArray asBytes(const uint8_t *p, size_t n)
{
    return QByteArray(reinterpret_cast<const char *>(p), int(n));
}

// The hex reader as its contract reads: pairs of hex digits, each pair preceded by any number of
// spaces; the first thing that is not such a pair ends the text (a lone last digit included).
QByteArray referenceHex(const QString &text)
{
    auto isHex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
    QByteArray digits;
    int i = 0;
    for (;;) {
        while (i < text.size() && text.at(i) == QLatin1Char(' '))
            ++i;
        if (i + 1 >= text.size() || !isHex(text.at(i)) || !isHex(text.at(i + 1)))
            break;
        digits += char(text.at(i).unicode());
        digits += char(text.at(i + 1).unicode());
        i += 2;
    }
    return QByteArray::fromHex(digits);
}

// Typed text from bytes: ASCII as it is, other bytes as characters U+0100..U+017F, whose low byte
// is again ASCII (U+0130 is not '0').
QString typedText(const QByteArray &b)
{
    QString s;
    s.reserve(b.size());
    for (char c : b) {
        const uchar u = uchar(c);
        s += QChar(ushort(u < 0x80 ? u : 0x100 | (u & 0x7F)));
    }
    return s;
}

void checkHex(const QByteArray &bytes)
{
    const QString rendered = bytes_to_hex_text(bytes);
    FUZZ_CHECK(rendered.size() == 3 * bytes.size());
    for (int i = 0; i < rendered.size(); ++i) {
        const ushort c = rendered.at(i).unicode();
        if (i % 3 == 2)
            FUZZ_CHECK(c == ' ');
        else
            FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
    FUZZ_CHECK(hex_text_to_bytes(rendered) == bytes);
    // Without the separators, and with lower-case digits, the same bytes come back.
    FUZZ_CHECK(hex_text_to_bytes(QString::fromLatin1(bytes.toHex())) == bytes);

    const QString typed = typedText(bytes);
    const QByteArray parsed = hex_text_to_bytes(typed);
    FUZZ_CHECK(parsed == referenceHex(typed));
}

const char32_t kInteresting[] = {
    0x80,   0xA4,   0xFEFF, 0xFFFD, 0xFFFF, 0xE000, 0xE5E5, 0xE7C7,  0x1E3F,  0x10000, 0x10FFFF,
    0x9FB4, 0x9FBB, 0xE81E, 0xE864, 0xFE10, 0xFE19, 0xE78D, 0xE796,  0x20087, 0xE816,  0x241FE,
    0xE855, 0x3000, 0x4E2D, 0x20AC, 0x2E81, 0xE7C8, 0xFFFE, 0x2FFFF, 0xD7FF,  0xF900,  0x00FF,
};

// Unicode scalar values, never U+0000 (a zero byte ends the text) and never a lone surrogate.
QString scalarText(const QByteArray &b)
{
    QString s;
    for (int i = 0; i + 2 < b.size(); i += 3) {
        const uint v = uint(uchar(b[i])) | uint(uchar(b[i + 1])) << 8 | uint(uchar(b[i + 2])) << 16;
        char32_t cp;
        switch (v >> 21) {
        case 0:
        case 1:
            cp = 1 + v % 0x7F;
            break;
        case 2:
            cp = 0x4E00 + v % 0x5200;
            break;
        case 3:
            cp = kInteresting[v % (sizeof kInteresting / sizeof kInteresting[0])];
            break;
        case 4:
            cp = 1 + v % 0xFFFF;
            break;
        default:
            cp = 1 + v % 0x10FFFF;
            break;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0x4E2D;
        if (QChar::requiresSurrogates(cp)) {
            s += QChar(QChar::highSurrogate(cp));
            s += QChar(QChar::lowSurrogate(cp));
        } else {
            s += QChar(ushort(cp));
        }
    }
    return s;
}

// Piece i of the data is pieces[i % count] % 64 bytes long (an empty piece now and then).
template <class Each> void inPieces(const QByteArray &data, const uint8_t *pieces, size_t count, Each each)
{
    int pos = 0;
    for (size_t step = 0; pos < data.size(); ++step) {
        int n = data.size() - pos;
        if (count > 0 && step < size_t(2 * data.size() + 64))
            n = qMin(n, int(pieces[step % count] % 64));
        each(data.mid(pos, n));
        pos += n;
    }
}

void checkText(const QByteArray &bytes, const uint8_t *pieces, size_t count)
{
    // Link data: decoding stops at the first zero byte, and what was decoded encodes back to bytes
    // that decode to the same text.
    const QString shown = bytes_to_text(bytes);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        FUZZ_CHECK(shown == bytes_to_text(bytes.left(zero)));
    FUZZ_CHECK(bytes_to_text(text_to_bytes(shown)) == shown);

    // Typed text: every scalar value comes back, and none turns into a zero byte.
    const QString typed = scalarText(bytes);
    const QByteArray encoded = text_to_bytes(typed);
    FUZZ_CHECK(!encoded.contains('\0'));
    FUZZ_CHECK(bytes_to_text(encoded) == typed);

    // Encoded text in pieces: the decoder gives exactly the text, with nothing left over.
    {
        Gb18030StreamDecoder d;
        QString out;
        inPieces(encoded, pieces, count, [&](const QByteArray &piece) { out += d.decode(piece); });
        FUZZ_CHECK(out == typed);
        FUZZ_CHECK(d.decode(QByteArray(1, '\0')).isEmpty());
    }

    // Any link data in pieces: between zero bytes the pieces decode as the bytes would at once. A
    // zero byte ends its stretch and hides the rest of its piece; a final zero ends the last stretch.
    {
        Gb18030StreamDecoder d;
        QString out, expected;
        QByteArray stretch;
        auto feed = [&](const QByteArray &piece) {
            out += d.decode(piece);
            const int z = piece.indexOf('\0');
            if (z < 0) {
                stretch += piece;
            } else {
                expected += bytes_to_text(stretch + piece.left(z));
                stretch.clear();
            }
        };
        inPieces(bytes, pieces, count, feed);
        feed(QByteArray(1, '\0'));
        FUZZ_CHECK(out == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    size_t count = 0;
    const uint8_t *pieces = in.takeBack(in.byte() % 32, &count);
    size_t n = 0;
    const uint8_t *p = in.take(in.remaining(), &n);
    const QByteArray bytes = asBytes(p, n);
    checkHex(bytes);
    checkText(bytes, pieces, count);
    return 0;
}
