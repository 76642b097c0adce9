// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/textlinereader.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <locale.h>

namespace {

// Fills each channel a line gives no value.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// Bytes that separate values: ',' ';' ' ' '\t' and a CR that is not the one before LF.
struct SeparatorTable
{
    bool is[256] = {};
    // Being constexpr, the table is built at compile time, before any reader can use it.
    constexpr SeparatorTable()
        : is()
    {
        is[int(',')] = is[int(';')] = is[int(' ')] = is[int('\t')] = is[int('\r')] = true;
    }
};
constexpr SeparatorTable kSeparators;

inline bool isSeparator(char c)
{
    // The cast keeps bytes at or above 0x80 indexing 128..255 instead of going negative.
    return kSeparators.is[static_cast<unsigned char>(c)];
}

// A value too large or too small for a double: from_chars leaves it unread, strtod makes it an
// infinity or zero as printf's reader would. Rare enough to pay for a copy.
double readOutOfRange(const char *begin, const char *end)
{
    // The C locale is made once and reused, so '.' is the decimal point whatever the program's
    // locale. The copy gives strtod_l the terminating NUL it reads up to.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c);
}

} // namespace

TextLineReader::TextLineReader()
{
    // Reserved once, so hold() never reallocates within the bound.
    m_pending.reserve(size_t(kMaxLineLength) + 1);
}

void TextLineReader::clear()
{
    m_pending.clear();
    m_dropping = false;
    m_skipped = 0;
    m_nameBytes.clear();
    // The flag is set only if names existed, so clearing an unnamed stream reports no change.
    if (!m_names.isEmpty())
        m_namesChanged = true;
    m_names.clear();
    m_channelCount = 0;
}

bool TextLineReader::parseNumber(const char *begin, const char *end, double *value)
{
    // from_chars takes no "+", which printf's "%+f" writes.
    if (begin < end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    const std::from_chars_result r = std::from_chars(begin, end, *value);
    // Leftover bytes ("12V") or an empty token make the whole token no number.
    if (r.ptr != end || begin == end)
        return false;
    if (r.ec == std::errc::result_out_of_range)
        *value = readOutOfRange(begin, end);
    else if (r.ec != std::errc())
        return false;
    return true;
}

void TextLineReader::feed(const char *data, qsizetype size, std::vector<Sample> &samples)
{
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf) {
            hold(p, end);
            return;
        }
        // The too-long line ends at this LF; its skip was counted when it was cut.
        if (m_dropping) {
            m_dropping = false; // counted when it was cut
        } else if (m_pending.empty()) {
            // A line that arrived whole in this chunk is read in place, with no copy.
            completeLine(p, lf, samples);
        } else {
            hold(p, lf);
            // Joining the held start to this piece can overflow the bound, and then the line is
            // dropped instead of read.
            if (!m_dropping)
                completeLine(m_pending.data(), m_pending.data() + m_pending.size(), samples);
            m_dropping = false;
            m_pending.clear();
        }
        p = lf + 1;
    }
}

void TextLineReader::hold(const char *begin, const char *end)
{
    if (m_dropping)
        return;
    // One byte more than a line may have: it may be the CR of the line's CR LF.
    if (qsizetype(m_pending.size()) + (end - begin) > kMaxLineLength + 1) {
        m_pending.clear();
        m_dropping = true;
        ++m_skipped;
        return;
    }
    m_pending.append(begin, size_t(end - begin));
}

int TextLineReader::channelOf(const char *name, const char *nameEnd)
{
    const size_t n = size_t(nameEnd - name);
    for (size_t i = 0; i < m_nameBytes.size(); ++i) {
        const std::string &known = m_nameBytes[i];
        if (known.size() == n && std::memcmp(known.data(), name, n) == 0)
            return int(i);
    }
    // Once eight names are known, a new name gets -1 and its value is dropped, though it still
    // takes a position.
    if (m_nameBytes.size() == size_t(kChannels))
        return -1;
    m_nameBytes.emplace_back(name, n);
    // Matching uses the raw bytes in m_nameBytes; the caption is their UTF-8 decoding.
    m_names.append(QString::fromUtf8(name, int(n)));
    m_namesChanged = true;
    return int(m_nameBytes.size()) - 1;
}

void TextLineReader::completeLine(const char *begin, const char *end, std::vector<Sample> &samples)
{
    if (end > begin && end[-1] == '\r')
        --end;
    // A line read in place never passes through hold(), so its length is checked here.
    if (end - begin > kMaxLineLength) {
        ++m_skipped;
        return;
    }
    Sample sample;
    sample.fill(kGap);
    bool number = false;
    bool tokens = false;
    int position = 0;
    const char *waitingName = nullptr; // "name:" as a token of its own names the next value
    const char *waitingNameEnd = nullptr;
    const char *p = begin;
    while (true) {
        while (p < end && isSeparator(*p))
            ++p;
        if (p == end)
            break;
        const char *token = p;
        const char *nameEnd = nullptr;
        while (p < end && !isSeparator(*p)) {
            if (!nameEnd && (*p == ':' || *p == '='))
                nameEnd = p;
            ++p;
        }
        tokens = true;
        const char *name = waitingName;
        const char *nameStop = waitingNameEnd;
        // A waiting name applies only to the very next token, even when that token is no number.
        waitingName = nullptr;
        const char *valueBegin = token;
        if (nameEnd) {
            valueBegin = nameEnd + 1;
            // "speed:" followed only by separators waits for the next token: "speed: 12" puts 12
            // on speed's channel. A lone ":" names nothing.
            if (valueBegin == p) {
                if (nameEnd > token) {
                    waitingName = token;
                    waitingNameEnd = nameEnd;
                }
                continue;
            }
            if (nameEnd > token) {
                name = token;
                nameStop = nameEnd;
            } else {
                name = nullptr; // ":12" is an unnamed value
            }
        }
        double value;
        if (!parseNumber(valueBegin, p, &value))
            continue;
        number = true;
        const int channel = name ? channelOf(name, nameStop) : position;
        // Named values advance the position too: in "a:1 2" the 2 goes to channel 1.
        ++position;
        if (channel >= 0 && channel < kChannels) {
            sample[size_t(channel)] = value;
            if (channel >= m_channelCount)
                m_channelCount = channel + 1;
        }
    }
    // Lines of separators only set neither flag, so they are not counted as skipped.
    if (number)
        samples.push_back(sample);
    else if (tokens)
        ++m_skipped;
}
