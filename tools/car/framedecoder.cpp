// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/framedecoder.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

FrameDecoder::FrameDecoder() = default;

void FrameDecoder::setFrameLength(int code, int length)
{
    if (code <= 0 || code >= kCodes)
        return;
    m_len[code] = qBound(0, length, kMaxPayload);
}

void FrameDecoder::clear()
{
    m_buf.clear();
    m_pos = 0;
}

void FrameDecoder::append(const char *data, qsizetype size)
{
    if (m_pos == qsizetype(m_buf.size())) {
        m_buf.clear();
        m_pos = 0;
    }
    m_buf.insert(m_buf.end(), reinterpret_cast<const unsigned char *>(data),
                 reinterpret_cast<const unsigned char *>(data) + size);
}

void FrameDecoder::compact()
{
    const qsizetype rest = qsizetype(m_buf.size()) - m_pos;
    if (rest == 0) {
        m_buf.clear();
        m_pos = 0;
        return;
    }
    // Moving the rest is paid for by the bytes consumed since the last move, which keeps the
    // whole decoder linear even when a large frame trickles in one byte at a time.
    if (m_pos < rest)
        return;
    std::memmove(m_buf.data(), m_buf.data() + m_pos, size_t(rest));
    m_buf.resize(size_t(rest));
    m_pos = 0;
}

const unsigned char *FrameDecoder::findCandidate(const unsigned char *begin, const unsigned char *end)
{
    const unsigned char *p = begin;
#ifdef __SSE2__
    // Sixteen positions at a time: a byte in 1..3 whose successor is its complement.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i two = _mm_set1_epi8(2);
    const __m128i ones = _mm_set1_epi8(char(0xFF));
    while (end - p >= 17) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const __m128i d = _mm_sub_epi8(a, one); // 1..3 -> 0..2; 0 wraps to 255
        const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(d, two), d);
        const __m128i complement = _mm_cmpeq_epi8(_mm_xor_si128(a, b), ones);
        const int mask = _mm_movemask_epi8(_mm_and_si128(inRange, complement));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; end - p >= 2; ++p) {
        const unsigned char c = p[0];
        if (c >= 1 && c <= 3 && p[1] == static_cast<unsigned char>(~c))
            return p;
    }
    return end;
}
