// SPDX-License-Identifier: GPL-3.0-or-later
// The text line reader of the oscilloscope against a plain reader written here from its contract:
// cut the whole stream at LF, drop one CR before it, skip lines over the bound, split the rest into
// tokens and read each with strtod in the C locale. The reader is fed the stream whole and in
// pieces (empty reads included); after every piece it must hold no more than the bound and a CR,
// and both feeds must give the reference's samples (bit for bit), skipped count and names.
//
// Input: a mode byte (odd: the stream's bytes are mapped onto characters that numbers, names and
// separators are made of, and bytes from 0xF0 up expand to runs of up to 8 KiB, so lines reach the
// bound), a byte for the number of piece sizes, the piece sizes (two bytes each) at the very end of
// the input, and the stream in between.
#include "fuzzsupport.h"

#include "tools/car/textlinereader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <locale.h>

namespace {

using Sample = TextLineReader::Sample;

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameSamples(const std::vector<Sample> &a, const std::vector<Sample> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t c = 0; c < a[i].size(); ++c)
            if (!sameBits(a[i][c], b[i][c]) && !(std::isnan(a[i][c]) && std::isnan(b[i][c])))
                return false;
    return true;
}

bool isSeparator(char c)
{
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r';
}

// A whole token as a number: what strtod reads in the C locale, less the hexadecimal forms, which
// a board's printf only writes when asked for %a.
bool referenceNumber(const std::string &token, double *value)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (token.empty() || token.find_first_of("xX") != std::string::npos)
        return false;
    if (token[0] != '+' && token[0] != '-' && token[0] != '.' &&
        !std::isalnum(static_cast<unsigned char>(token[0])))
        return false; // strtod would skip leading blanks such as '\n', '\v' or '\f'
    char *end = nullptr;
    *value = strtod_l(token.c_str(), &end, c);
    return end == token.c_str() + token.size();
}

struct Reference
{
    std::vector<Sample> samples;
    qint64 skipped = 0;
    std::vector<std::string> names;
    int channelCount = 0;

    int channelOf(const std::string &name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        if (names.size() == 8)
            return -1;
        names.push_back(name);
        return int(names.size()) - 1;
    }

    void line(std::string text)
    {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.size() > size_t(TextLineReader::kMaxLineLength)) {
            ++skipped;
            return;
        }
        std::vector<std::string> tokens;
        std::string token;
        for (char ch : text + ' ') {
            if (isSeparator(ch)) {
                if (!token.empty())
                    tokens.push_back(token);
                token.clear();
            } else {
                token += ch;
            }
        }
        Sample s;
        s.fill(std::nan(""));
        bool number = false;
        int position = 0;
        std::string waiting; // a "name:" token names the next token's value
        for (const std::string &t : tokens) {
            const size_t mark = t.find_first_of(":=");
            std::string name = waiting;
            waiting.clear();
            std::string value = t;
            if (mark != std::string::npos) {
                value = t.substr(mark + 1);
                if (value.empty()) {
                    waiting = t.substr(0, mark);
                    continue;
                }
                name = t.substr(0, mark);
            }
            double v;
            if (!referenceNumber(value, &v))
                continue;
            number = true;
            const int channel = name.empty() ? position : channelOf(name);
            ++position;
            if (channel >= 0 && channel < 8) {
                s[size_t(channel)] = v;
                channelCount = std::max(channelCount, channel + 1);
            }
        }
        if (number)
            samples.push_back(s);
        else if (!tokens.empty())
            ++skipped;
    }
};

std::string makeStream(InputReader &in, bool textish)
{
    static const char kAlphabet[] =
        "0123456789012345678901234567890123456789..,,;;  \t\r\n\n\n:=-+eEnaifINFAN";
    std::string out;
    while (in.remaining() > 0) {
        const uint8_t b = in.byte();
        if (!textish) {
            out += char(b);
        } else if (b >= 0xF0) {
            const char fill = kAlphabet[in.byte() % (sizeof kAlphabet - 1)];
            out.append(size_t(b - 0xF0 + 1) * 512, fill);
        } else {
            out += kAlphabet[b % (sizeof kAlphabet - 1)];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    const bool textish = in.flag();
    const int pieceCount = in.byte() % 16;
    size_t got = 0;
    const uint8_t *sizes = in.takeBack(size_t(pieceCount) * 2, &got);
    std::vector<size_t> pieces;
    for (size_t i = 0; i + 1 < got; i += 2)
        pieces.push_back((sizes[i] | sizes[i + 1] << 8) % 9000);
    if (std::all_of(pieces.begin(), pieces.end(), [](size_t n) { return n == 0; }))
        pieces.push_back(1); // empty reads only between pieces that move on
    const std::string stream = makeStream(in, textish);

    Reference ref;
    size_t from = 0;
    for (size_t lf = stream.find('\n'); lf != std::string::npos; lf = stream.find('\n', from)) {
        ref.line(stream.substr(from, lf - from));
        from = lf + 1;
    }

    TextLineReader whole;
    std::vector<Sample> wholeSamples;
    whole.feed(stream.data(), qsizetype(stream.size()), wholeSamples);
    FUZZ_CHECK(whole.buffered() <= TextLineReader::kMaxLineLength + 1);

    TextLineReader cut;
    std::vector<Sample> cutSamples;
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
        const size_t n = std::min(pieces[i % pieces.size()], stream.size() - at);
        cut.feed(stream.data() + at, qsizetype(n), cutSamples);
        at += n;
        FUZZ_CHECK(cut.buffered() <= TextLineReader::kMaxLineLength + 1);
    }

    // The line still arriving is held, unless it has already grown past the bound: then it has been
    // counted and is being dropped.
    const size_t tail = stream.size() - from;
    const bool tailTooLong = tail > size_t(TextLineReader::kMaxLineLength) + 1;
    for (const TextLineReader *r : {&whole, &cut}) {
        FUZZ_CHECK(sameSamples(r == &whole ? wholeSamples : cutSamples, ref.samples));
        FUZZ_CHECK(r->skippedLines() == ref.skipped + tailTooLong);
        FUZZ_CHECK(size_t(r->buffered()) == (tailTooLong ? 0 : tail));
        FUZZ_CHECK(r->channelCount() == ref.channelCount);
        FUZZ_CHECK(size_t(r->names().size()) == ref.names.size());
        for (size_t i = 0; i < ref.names.size(); ++i)
            FUZZ_CHECK(r->names()[int(i)] ==
                       QString::fromUtf8(ref.names[i].data(), int(ref.names[i].size())));
    }
    return 0;
}
