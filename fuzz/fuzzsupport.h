// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A failed check is a finding: libFuzzer records the input when the process aborts.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "check failed: %s at %s:%d\n", #cond, __FILE__, __LINE__);                  \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// Takes parameters from the front of the fuzz input; past its end every read gives zeros, so each
// input is a valid test case however short.
class InputReader
{
public:
    InputReader(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    uint64_t u64() { return uint64_t(u32()) | uint64_t(u32()) << 32; }
    bool flag() { return byte() & 1; }
    // A value in [lo, hi], hi - lo < 65536.
    int range(int lo, int hi) { return lo + int(u16() % unsigned(hi - lo + 1)); }

    size_t remaining() const { return m_size - m_pos; }
    const uint8_t *current() const { return m_data + m_pos; }
    // Takes up to n bytes from the front.
    const uint8_t *take(size_t n, size_t *got)
    {
        *got = n < remaining() ? n : remaining();
        const uint8_t *p = current();
        m_pos += *got;
        return p;
    }
    // A reader of the next n bytes (fewer at the end of the input), which this one skips.
    InputReader sub(size_t n)
    {
        size_t got = 0;
        const uint8_t *p = take(n, &got);
        return InputReader(p, got);
    }
    // Takes up to n bytes from the back, leaving the front for the stream.
    const uint8_t *takeBack(size_t n, size_t *got)
    {
        *got = n < remaining() ? n : remaining();
        m_size -= *got;
        return m_data + m_size;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
