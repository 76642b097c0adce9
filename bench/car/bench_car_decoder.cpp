// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the smart-car frame decoder on its own, without a port or widgets:
//   bench_car_decoder [megabytes]      (default 64; every stream is also run at four times that)
// Streams: valid frames of three sizes, pure noise, noise rich in header pairs whose trailers are
// wrong, and a stream that is nothing but false headers. Each is fed in 64 KiB reads, the way a
// busy port hands over its bytes; the handler only touches the payload.
#include "tools/car/framedecoder.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kRead = 64 * 1024;

QByteArray frame(int code, int length, QRandomGenerator &rng)
{
    QByteArray f(length + 4, 0);
    f[0] = char(code);
    f[1] = char(255 - code);
    for (int i = 0; i < length; ++i)
        f[2 + i] = char(rng.bounded(256));
    f[length + 2] = char(255 - code);
    f[length + 3] = char(code);
    return f;
}

// A pattern of about 16 MiB that is repeated to make the stream.
struct Stream
{
    const char *name;
    int lengths[3];
    std::function<QByteArray(QRandomGenerator &)> make;
};

struct Result
{
    double seconds;
    qint64 frames;
};

Result run(const Stream &s, const QByteArray &pattern, qint64 total)
{
    FrameDecoder d;
    for (int k = 1; k <= 3; ++k)
        d.setFrameLength(k, s.lengths[k - 1]);
    qint64 frames = 0;
    unsigned sink = 0;
    const auto start = std::chrono::steady_clock::now();
    qint64 fed = 0;
    qsizetype at = 0;
    while (fed < total) {
        const qsizetype n = qMin<qsizetype>(kRead, pattern.size() - at);
        d.feed(pattern.constData() + at, n, [&](int code, const char *payload) {
            ++frames;
            sink += unsigned(code) + (d.frameLength(code) ? uchar(payload[0]) : 0u);
        });
        fed += n;
        at += n;
        if (at == pattern.size())
            at = 0;
    }
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink == 0xFFFFFFFFu)
        std::puts(""); // keeps the handler's work from being optimised away
    return {sec, frames};
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mb = argc > 1 ? std::atoll(argv[1]) : 64;
    const qint64 n = mb * 1024 * 1024;
    const int pattern = 16 * 1024 * 1024;

    const std::vector<Stream> streams{
        {"valid CCD frames (128 B payload)",
         {600, 128, 8},
         [&](QRandomGenerator &rng) {
             QByteArray p;
             while (p.size() < pattern)
                 p += frame(2, 128, rng);
             return p;
         }},
        {"valid grey image frames (80x60, 4800 B)",
         {4800, 128, 8},
         [&](QRandomGenerator &rng) {
             QByteArray p;
             while (p.size() < pattern)
                 p += frame(1, 4800, rng);
             return p;
         }},
        {"valid sample frames (8 x float, 32 B)",
         {600, 128, 32},
         [&](QRandomGenerator &rng) {
             QByteArray p;
             while (p.size() < pattern)
                 p += frame(3, 32, rng);
             return p;
         }},
        {"pure noise (uniform random bytes)",
         {600, 128, 8},
         [&](QRandomGenerator &rng) {
             QByteArray p(pattern, 0);
             for (char &c : p)
                 c = char(rng.bounded(256));
             return p;
         }},
        {"noise, a false header every ~32 bytes",
         {600, 128, 8},
         [&](QRandomGenerator &rng) {
             QByteArray p(pattern, 0);
             for (char &c : p)
                 c = char(4 + rng.bounded(248)); // no codes: only the planted pairs are candidates
             for (int i = 0; i + 1 < p.size(); i += 16 + int(rng.bounded(32))) {
                 const int k = 1 + int(rng.bounded(3));
                 p[i] = char(k);
                 p[i + 1] = char(255 - k);
             }
             return p;
         }},
        {"nothing but false headers (01 FE 01 FE ...)",
         {600, 128, 8},
         [&](QRandomGenerator &) {
             QByteArray p;
             p.reserve(pattern);
             while (p.size() < pattern)
                 p += QByteArray::fromHex("01fe");
             return p;
         }},
    };

    std::printf("%-46s %10s %10s %12s %10s\n", "stream", "MiB", "seconds", "MB/s", "frames");
    for (const Stream &s : streams) {
        QRandomGenerator rng(42);
        const QByteArray p = s.make(rng);
        run(s, p, qMin<qint64>(n, 32 * 1024 * 1024)); // warm-up
        for (qint64 total : {n, 4 * n}) {
            Result best{1e9, 0};
            for (int rep = 0; rep < 3; ++rep) {
                const Result r = run(s, p, total);
                if (r.seconds < best.seconds)
                    best = r;
            }
            std::printf("%-46s %10lld %10.4f %12.1f %10lld\n", s.name, static_cast<long long>(total >> 20),
                        best.seconds, double(total) / best.seconds / 1e6,
                        static_cast<long long>(best.frames));
        }
    }
    return 0;
}
