// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <vector>

// Cuts the smart-car link's byte stream into frames: K, ~K, payload, ~K, K with K = 1 (image),
// 2 (CCD lines) or 3 (oscilloscope samples). Frames carry no length; the payload length of each
// code is agreed through the tab's settings and set here when the port opens.
//
// The decoder is linear in its input: it keeps a read offset into its buffer instead of erasing
// consumed bytes from the front, and compacts only when the consumed part outweighs the rest.
// Between calls it keeps at most one frame that is still arriving (from its header on) or the
// final byte of the input (it may be the first half of a header). Bytes before the first header
// candidate can never become part of a frame and are let go as soon as they have been searched;
// the result is the same as keeping them until a candidate arrives and dropping them then.
class FrameDecoder
{
public:
    static constexpr int kCodes = 4; // entry 0 is never used: there is no command code 0
    // Input is taken in slices of at most this size. Since what is held back between slices is
    // shorter than the longest frame, the buffer never holds more than one slice plus one frame
    // (about 3 MiB under the largest settings), however much one read delivers.
    static constexpr qsizetype kSliceSize = qsizetype(1) << 20;
    // Largest payload a frame length may be set to. The settings allow at most 2 * 999 * 999 bytes
    // (an RGB565 image of 999 x 999); anything beyond this is a programming error and is clamped.
    static constexpr int kMaxPayload = 1 << 24;

    FrameDecoder();

    void setFrameLength(int code, int length);
    int frameLength(int code) const { return m_len[code]; }

    // Forgets every byte received so far (the port has been reopened).
    void clear();
    // Bytes held back for the next call: a frame that is still arriving, or one byte.
    qsizetype buffered() const { return qsizetype(m_buf.size()) - m_pos; }
    // Capacity the buffer has grown to; stays near the largest frame seen.
    qsizetype capacity() const { return qsizetype(m_buf.capacity()); }

    // Appends data and calls handler(code, payload) for every complete frame, in arrival order.
    // The payload pointer is valid only during the call and holds frameLength(code) bytes. The
    // handler must not call feed() or clear() on this decoder.
    template <class Handler> void feed(const char *data, qsizetype size, Handler &&handler)
    {
        while (size > 0) {
            const qsizetype n = qMin(size, kSliceSize);
            append(data, n);
            data += n;
            size -= n;
            extract(handler);
        }
    }

    // Position of the first header candidate (a byte 1..3 followed by its complement) in
    // [begin, end), or end when there is none. Exposed for the benchmark and tests.
    static const unsigned char *findCandidate(const unsigned char *begin, const unsigned char *end);

private:
    static bool isCandidate(const unsigned char *p)
    {
        return unsigned(p[0] - 1) < 3u && p[1] == static_cast<unsigned char>(~p[0]);
    }
    void append(const char *data, qsizetype size);
    void compact();

    template <class Handler> void extract(Handler &handler)
    {
        const unsigned char *base = m_buf.data();
        const qsizetype size = qsizetype(m_buf.size());
        qsizetype pos = m_pos;
        while (pos + 1 < size) {
            const unsigned char *c = base + pos;
            // In a healthy stream the next frame starts right here; only search when it does not.
            if (!isCandidate(c)) {
                c = findCandidate(c, base + size);
                if (c == base + size) {
                    // Nothing but the last byte can still begin a header.
                    pos = size - 1;
                    break;
                }
                pos = c - base;
            }
            const unsigned code = *c;
            const qsizetype len = m_len[code];
            if (size - pos < len + 4)
                break; // the frame is still arriving; the candidate waits at the front
            const unsigned char inv = static_cast<unsigned char>(~code);
            if (c[len + 2] == inv && c[len + 3] == code) {
                handler(int(code), reinterpret_cast<const char *>(c + 2));
                pos += len + 4;
            } else {
                // A false header costs its first byte only. The byte after it, ~K, can never
                // begin a header, so the search goes on behind it.
                pos += 2;
            }
        }
        m_pos = pos;
        compact();
    }

    std::vector<unsigned char> m_buf;
    qsizetype m_pos = 0; // bytes before it have been consumed
    int m_len[kCodes] = {0, 0, 0, 0};
};
