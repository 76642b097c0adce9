// SPDX-License-Identifier: GPL-3.0-or-later
// Reading oscilloscope samples from text lines (tools/car/textlinereader.h):
//
//   bench_textlines [lines]          (default 125 000 lines of 8 values: 10^6 values)
//
// Three streams as boards print them: plain values ("%.3f" joined by ", "), named values
// ("ch1:%.3f ch2:..."), and values in exponent form ("%.6e" separated by tabs), each CR LF ended.
// Each is fed in chunks of 4 KiB (a serial read under a flood) and in one piece; the best of five
// rounds is reported as values per second.
#include "tools/car/textlinereader.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

QByteArray makeStream(int lines, int form)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::string out;
    out.reserve(size_t(lines) * 120);
    char buf[64];
    for (int i = 0; i < lines; ++i) {
        for (int c = 0; c < 8; ++c) {
            const double v = 1000 * std::sin(0.01 * i + c) + noise(random);
            int n = 0;
            if (form == 0)
                n = std::snprintf(buf, sizeof buf, c ? ", %.3f" : "%.3f", v);
            else if (form == 1)
                n = std::snprintf(buf, sizeof buf, c ? " ch%d:%.3f" : "ch%d:%.3f", c + 1, v);
            else
                n = std::snprintf(buf, sizeof buf, c ? "\t%.6e" : "%.6e", v);
            out.append(buf, size_t(n));
        }
        out += "\r\n";
    }
    return QByteArray(out.data(), int(out.size()));
}

double run(const QByteArray &stream, int chunk, qint64 *valuesOut)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        TextLineReader reader;
        std::vector<TextLineReader::Sample> samples;
        samples.reserve(size_t(stream.size() / 40));
        QElapsedTimer t;
        t.start();
        for (int at = 0; at < stream.size(); at += chunk)
            reader.feed(stream.constData() + at, qMin(chunk, stream.size() - at), samples);
        const double s = double(t.nsecsElapsed()) / 1e9;
        qint64 values = 0;
        for (const auto &sample : samples)
            for (double v : sample)
                values += !std::isnan(v);
        *valuesOut = values;
        best = qMax(best, double(values) / s);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 125000;
    const char *forms[] = {"plain \"%.3f, \"", "named \"chN:%.3f \"", "exponent \"%.6e\\t\""};
    std::printf("%d lines of 8 values, CR LF ended; best of 5 rounds\n", lines);
    std::printf("%-22s %10s %16s %16s\n", "stream", "MB", "4 KiB chunks", "one piece");
    for (int form = 0; form < 3; ++form) {
        const QByteArray stream = makeStream(lines, form);
        qint64 values = 0;
        const double chunked = run(stream, 4096, &values);
        const double whole = run(stream, stream.size(), &values);
        if (values != qint64(lines) * 8) {
            std::fprintf(stderr, "read %lld values, expected %lld\n", values, qint64(lines) * 8);
            return 1;
        }
        std::printf("%-22s %10.1f %10.2f M/s   %10.2f M/s\n", forms[form], stream.size() / 1e6, chunked / 1e6,
                    whole / 1e6);
    }
    return 0;
}
