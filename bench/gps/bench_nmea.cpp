// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the GPS reader and its label texts on real receiver logs, beside gpsd's gpsdecode on the same
// bytes:
//   bench_nmea [megabytes [log folder]]      (default 100, the logs in ../shared/data/nmea)
// The logs are joined over and over into one stream of the given size. The reader takes it in reads
// of 4 KiB and of 64 KiB, the way the serial poll and a TCP client hand over their bytes; every
// event is kept until the read has been handled, as the tab would. gpsdecode (Debian's
// gpsd-clients) reads the same bytes from a file: `gpsdecode < file > /dev/null`, timed from start
// to exit. Without gpsdecode on PATH that comparison is skipped.
#include "tools/gps/gpspresenter.h"
#include "tools/gps/gpsreader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run
{
    double seconds;
    qint64 events;
};

Run parse(const QByteArray &stream, int readSize)
{
    GpsReader reader;
    GpsPresenter presenter;
    qint64 events = 0;
    qint64 sink = 0;
    const auto start = Clock::now();
    for (int at = 0; at < stream.size(); at += readSize) {
        const QList<GpsEvent> out = reader.feed(stream.constData() + at, qMin(readSize, stream.size() - at));
        events += out.size();
        for (const GpsEvent &e : out)
            if (const auto *fact = std::get_if<GpsFact>(&e))
                sink += fact->lonText.size() + (presenter.present(*fact)[GpsLabel::FixMode] ? 1 : 0);
    }
    const double sec = secondsSince(start);
    if (sink < 0)
        std::puts(""); // keeps the events' use from being optimised away
    return {sec, events};
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const QString dir =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea");
    const QStringList logs = QDir(dir).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    if (logs.isEmpty()) {
        std::fprintf(stderr, "no receiver logs (*.log) in %s\n", qPrintable(dir));
        return 1;
    }
    QByteArray all;
    for (const QString &name : logs) {
        QFile f(dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        all += f.readAll();
    }
    // Sentences as the logs count them: lines that begin with "$".
    qint64 sentencesPerPass = all.startsWith('$') ? 1 : 0;
    for (int i = all.indexOf("\n$"); i >= 0; i = all.indexOf("\n$", i + 1))
        ++sentencesPerPass;

    const qint64 target = megabytes * 1000 * 1000;
    QByteArray stream;
    stream.reserve(int(target + all.size()));
    qint64 passes = 0;
    while (stream.size() < target) {
        stream += all;
        ++passes;
    }
    const qint64 sentences = passes * sentencesPerPass;
    const double mb = double(stream.size()) / 1e6;
    std::printf("stream: %d logs (%d bytes) x %lld = %.1f MB, %lld sentences\n", int(logs.size()),
                int(all.size()), static_cast<long long>(passes), mb, static_cast<long long>(sentences));

    std::printf("%-28s %10s %12s %16s %10s\n", "reader", "seconds", "MB/s", "sentences/s", "events");
    double readerBest = 0;
    parse(stream.left(8 * 1000 * 1000), 4096); // warm-up
    for (int readSize : {4096, 65536}) {
        Run best{1e9, 0};
        for (int rep = 0; rep < 3; ++rep) {
            const Run r = parse(stream, readSize);
            if (r.seconds < best.seconds)
                best = r;
        }
        const QString name = QStringLiteral("GpsReader, %1 KiB reads").arg(readSize / 1024);
        std::printf("%-28s %10.3f %12.1f %16.0f %10lld\n", qPrintable(name), best.seconds, mb / best.seconds,
                    double(sentences) / best.seconds, static_cast<long long>(best.events));
        readerBest = readerBest == 0 ? best.seconds : qMax(readerBest, best.seconds);
    }

    const QString gpsdecode = QStandardPaths::findExecutable(QStringLiteral("gpsdecode"));
    if (gpsdecode.isEmpty()) {
        std::printf("gpsdecode is not on PATH (Debian package gpsd-clients): comparison skipped\n");
        return 0;
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/bench_nmea_XXXXXX.log"));
    if (!file.open() || file.write(stream) != stream.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write the stream to a temporary file\n");
        return 1;
    }
    file.close();
    double gpsdBest = 1e9;
    for (int rep = 0; rep < 3; ++rep) {
        QProcess p;
        p.setStandardInputFile(file.fileName());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        const auto start = Clock::now();
        p.start(gpsdecode, QStringList());
        if (!p.waitForStarted(10000) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
            std::fprintf(stderr, "gpsdecode did not run to its end\n");
            return 1;
        }
        gpsdBest = qMin(gpsdBest, secondsSince(start));
        if (p.exitCode() != 0)
            std::printf("gpsdecode exited with %d\n", p.exitCode());
    }
    std::printf("%-28s %10.3f %12.1f %16.0f %10s\n", "gpsdecode < file > /dev/null", gpsdBest, mb / gpsdBest,
                double(sentences) / gpsdBest, "-");
    std::printf("GpsReader (slower read size) is %.1fx as fast as gpsdecode\n", gpsdBest / readerBest);
    return 0;
}
