// SPDX-License-Identifier: GPL-3.0-or-later
// The frame decoder against the plain cutter: search from the front, on a candidate wait for the
// whole frame, check its trailer, else drop one byte and search again. The stream is fed in pieces
// whose sizes come from the input; both must hand out the same frames after every piece.
//
// Input: three bytes for the payload lengths of codes 1..3, one byte for the number of piece sizes,
// the piece sizes at the very end of the input, and the stream in between.
#include "fuzzsupport.h"

#include "tools/car/framedecoder.h"

#include <string>
#include <vector>

namespace {

struct Frame
{
    int code;
    std::string payload;
    bool operator==(const Frame &o) const { return code == o.code && payload == o.payload; }
};

bool isHeader(const std::string &s, size_t p)
{
    const unsigned char b = static_cast<unsigned char>(s[p]);
    return b >= 1 && b <= 3 && static_cast<unsigned char>(s[p + 1]) == static_cast<unsigned char>(255 - b);
}

// One pass at a time, erasing from the front and searching again from the start.
class ReferenceCutter
{
public:
    explicit ReferenceCutter(const int *lengths)
        : m_len{0, lengths[0], lengths[1], lengths[2]}
    {
    }

    void feed(const char *data, size_t size, std::vector<Frame> &out)
    {
        m_buf.append(data, size);
        for (;;) {
            size_t i = 0;
            while (i + 1 < m_buf.size() && !isHeader(m_buf, i))
                ++i;
            if (i + 1 >= m_buf.size())
                break;
            m_buf.erase(0, i);
            const int k = static_cast<unsigned char>(m_buf[0]);
            const size_t len = size_t(m_len[k]);
            if (m_buf.size() < len + 4)
                break;
            if (static_cast<unsigned char>(m_buf[len + 2]) == 255 - k &&
                static_cast<unsigned char>(m_buf[len + 3]) == k) {
                out.push_back(Frame{k, m_buf.substr(2, len)});
                m_buf.erase(0, len + 4);
            } else {
                m_buf.erase(0, 1);
            }
        }
    }

    void clear() { m_buf.clear(); }

    // What the decoder may hold back now: the frame still arriving from its header on, or else the
    // last byte (bytes that can no longer begin a frame are let go).
    size_t heldBack() const
    {
        if (m_buf.size() >= 2 && isHeader(m_buf, 0))
            return m_buf.size();
        return m_buf.empty() ? 0 : 1;
    }

private:
    int m_len[4];
    std::string m_buf;
};

int payloadLength(uint8_t b)
{
    // Mostly short payloads, so that frames (and false headers) are frequent; now and then a longer
    // one that arrives over many pieces.
    return b < 0xC0 ? b % 12 : (b - 0xC0) * 7;
}

void checkFindCandidate(const unsigned char *begin, const unsigned char *end)
{
    const unsigned char *naive = begin;
    while (end - naive >= 2 &&
           !(naive[0] >= 1 && naive[0] <= 3 && naive[1] == static_cast<unsigned char>(~naive[0])))
        ++naive;
    if (end - naive < 2)
        naive = end;
    FUZZ_CHECK(FrameDecoder::findCandidate(begin, end) == naive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    int lengths[3];
    for (int &l : lengths)
        l = payloadLength(in.byte());
    size_t pieceCount = 0;
    const uint8_t *pieces = in.takeBack(in.byte() % 32, &pieceCount);
    size_t streamSize = 0;
    const uint8_t *stream = in.take(in.remaining(), &streamSize);
    const char *bytes = reinterpret_cast<const char *>(stream);

    FrameDecoder decoder;
    for (int k = 1; k <= 3; ++k) {
        decoder.setFrameLength(k, lengths[k - 1]);
        FUZZ_CHECK(decoder.frameLength(k) == lengths[k - 1]);
    }
    ReferenceCutter reference(lengths);

    // The scan for the next header, straight and from every alignment of the sixteen-byte steps.
    for (size_t off = 0; off < 17 && off <= streamSize; ++off) {
        checkFindCandidate(stream + off, stream + streamSize);
        if (streamSize - off > 3)
            checkFindCandidate(stream + off, stream + streamSize - 1);
    }

    std::vector<Frame> got, want;
    size_t compared = 0;
    size_t pos = 0;
    for (size_t step = 0; pos < streamSize; ++step) {
        size_t n = streamSize - pos; // without piece sizes, or when they stall, the rest at once
        if (pieceCount > 0 && step < 2 * streamSize + 64) {
            const uint8_t p = pieces[step % pieceCount];
            if (p == 0xFF) {
                // The port was reopened: both forget what they hold.
                decoder.clear();
                reference.clear();
                FUZZ_CHECK(decoder.buffered() == 0);
                continue;
            }
            n = p >= 0xC0 ? 0 : p % 48; // an empty read now and then
            if (n > streamSize - pos)
                n = streamSize - pos;
        }
        decoder.feed(bytes + pos, qsizetype(n), [&](int code, const char *payload) {
            FUZZ_CHECK(code >= 1 && code <= 3);
            got.push_back(Frame{code, std::string(payload, size_t(decoder.frameLength(code)))});
        });
        reference.feed(bytes + pos, n, want);
        pos += n;
        // Same frames, in the same order, after the same piece.
        FUZZ_CHECK(got.size() == want.size());
        for (; compared < got.size(); ++compared)
            FUZZ_CHECK(got[compared] == want[compared]);
        FUZZ_CHECK(size_t(decoder.buffered()) == reference.heldBack());
    }
    return 0;
}
