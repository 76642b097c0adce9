// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/conversions.h"

#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <utility>

QTextCodec *gb18030Codec()
{
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}

namespace {

// Qt's codec follows the 2005 edition of GB18030. The 2022 edition (which glibc follows too) gives 24
// characters the codes that the older edition lent to private-use characters, and the private-use
// characters the four-byte codes the others had. Both directions are that exchange of characters, so
// swapping them around Qt's codec gives the current mapping.
const std::pair<char32_t, char32_t> kEditionSwaps[] = {
    {0x9FB4, 0xE81E},  {0x9FB5, 0xE826},  {0x9FB6, 0xE82B},  {0x9FB7, 0xE82C},  {0x9FB8, 0xE832},
    {0x9FB9, 0xE843},  {0x9FBA, 0xE854},  {0x9FBB, 0xE864},  {0xFE10, 0xE78D},  {0xFE11, 0xE78F},
    {0xFE12, 0xE78E},  {0xFE13, 0xE790},  {0xFE14, 0xE791},  {0xFE15, 0xE792},  {0xFE16, 0xE793},
    {0xFE17, 0xE794},  {0xFE18, 0xE795},  {0xFE19, 0xE796},  {0x20087, 0xE816}, {0x20089, 0xE817},
    {0x200CC, 0xE818}, {0x215D7, 0xE831}, {0x2298F, 0xE83B}, {0x241FE, 0xE855},
};

char32_t swappedEdition(char32_t c)
{
    for (const auto &p : kEditionSwaps) {
        if (p.first == c)
            return p.second;
        if (p.second == c)
            return p.first;
    }
    return c;
}

bool mayNeedSwap(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x9FB4 && u <= 0x9FBB) || (u >= 0xE78D && u <= 0xE864) || (u >= 0xFE10 && u <= 0xFE19) ||
           (u >= 0xD840 && u <= 0xD850);
}

// Applies the edition swap to text that holds any of the characters concerned.
QString swapEditions(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), mayNeedSwap))
        return text;
    // Built by hand: QString::fromUcs4 would drop a leading U+FEFF.
    QString out;
    out.reserve(text.size());
    const QVector<uint> ucs4 = text.toUcs4();
    for (uint c : ucs4) {
        const char32_t s = swappedEdition(c);
        if (QChar::requiresSurrogates(s)) {
            out += QChar(QChar::highSurrogate(s));
            out += QChar(QChar::lowSurrogate(s));
        } else {
            out += QChar(ushort(s));
        }
    }
    return out;
}

// Qt's encoder drops U+FEFF (it takes it for a byte-order mark); in data it is a character like any
// other, with its own four-byte code.
const char kFeffBytes[] = "\x84\x31\x95\x33";

QByteArray encode(const QString &text)
{
    QByteArray out;
    int start = 0;
    for (int i = text.indexOf(QChar(0xFEFF)); i >= 0; i = text.indexOf(QChar(0xFEFF), start)) {
        out += gb18030Codec()->fromUnicode(text.mid(start, i - start));
        out.append(kFeffBytes, 4);
        start = i + 1;
    }
    if (start == 0)
        return gb18030Codec()->fromUnicode(text);
    out += gb18030Codec()->fromUnicode(text.mid(start));
    return out;
}

} // namespace

static int hexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

HexReading read_hex_text(const QString &text, bool zeroEnds)
{
    HexReading r;
    r.bytes.reserve(text.size() / 2);
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (text.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            r.stop =
                hexDigitValue(text.at(i)) < 0 ? HexReading::Stop::BadHighDigit : HexReading::Stop::LoneDigit;
            r.badAt = i;
            break;
        }
        const int high = hexDigitValue(text.at(i));
        const int low = hexDigitValue(text.at(i + 1));
        if (high < 0 || low < 0) {
            r.stop = high < 0 ? HexReading::Stop::BadHighDigit : HexReading::Stop::BadLowDigit;
            r.badAt = high < 0 ? i : i + 1;
            break;
        }
        if (zeroEnds && high == 0 && low == 0) {
            r.stop = HexReading::Stop::ZeroByte;
            r.badAt = i;
            break;
        }
        r.bytes.append(char(high * 16 + low));
        i += 2;
    }
    if (r.stop != HexReading::Stop::None)
        r.stopAt = i;
    return r;
}

QByteArray hex_text_to_bytes(const QString &text)
{
    return read_hex_text(text).bytes;
}

QString bytes_to_hex_text(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out(bytes.size() * 3, Qt::Uninitialized);
    QChar *p = out.data();
    for (char c : bytes) {
        const uchar b = uchar(c);
        *p++ = QLatin1Char(digits[b >> 4]);
        *p++ = QLatin1Char(digits[b & 0x0F]);
        *p++ = QLatin1Char(' ');
    }
    return out;
}

QByteArray text_to_bytes(const QString &text)
{
    return encode(swapEditions(text));
}

QString bytes_to_text(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    const int len = zero < 0 ? bytes.size() : zero;
    return swapEditions(gb18030Codec()->toUnicode(bytes.constData(), len));
}

namespace {

// Length of the part of data that ends on a character boundary. A character still incomplete at
// the end is left out when its bytes so far are a valid beginning.
int completeLength(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const int n = data.size();
    int i = 0;
    while (i < n) {
        const uchar lead = p[i];
        if (lead < 0x81 || lead == 0xFF) {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return i;
        if (p[i + 1] < 0x30 || p[i + 1] > 0x39) {
            i += 2;
            continue;
        }
        // Four-byte form: lead, 0x30-0x39, 0x81-0xFE, 0x30-0x39.
        if (i + 2 >= n)
            return i;
        if (p[i + 2] < 0x81 || p[i + 2] == 0xFF) {
            i += 3;
            continue;
        }
        if (i + 3 >= n)
            return i;
        i += 4;
    }
    return n;
}

} // namespace

QString Gb18030StreamDecoder::decode(const QByteArray &chunk)
{
    const int zero = chunk.indexOf('\0');
    QByteArray data = m_pending + (zero < 0 ? chunk : chunk.left(zero));
    if (zero >= 0) {
        m_pending.clear();
        return bytes_to_text(data);
    }
    const int complete = completeLength(data);
    m_pending = data.mid(complete);
    data.truncate(complete);
    return bytes_to_text(data);
}

QString newest_shown_text(const QByteArray &bytes, bool hex, int maxChars)
{
    if (hex) {
        const int keep = maxChars / 3; // three characters a byte
        return bytes_to_hex_text(bytes.size() > keep ? bytes.right(keep) : bytes);
    }
    QString text = bytes_to_text(bytes);
    if (text.size() > maxChars) {
        int from = text.size() - maxChars;
        if (text.at(from).isLowSurrogate())
            ++from;
        text.remove(0, from);
    }
    return text;
}
