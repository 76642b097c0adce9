// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's measuring units: text lines as samples, statistics, cursors, spectrum, trigger.
#include "tests/support/plainrises.h"
#include "tools/car/scopefft.h"
#include "tools/car/scopestats.h"
#include "tools/car/scopetrigger.h"
#include "tools/car/textlinereader.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

using Sample = TextLineReader::Sample;
using Samples = std::vector<Sample>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameSamples(const Samples &a, const Samples &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t c = 0; c < a[i].size(); ++c)
            if (!sameValue(a[i][c], b[i][c]))
                return false;
    return true;
}

QString describe(const Samples &samples)
{
    QStringList lines;
    for (const Sample &s : samples) {
        QStringList values;
        for (double v : s)
            values << (std::isnan(v) ? QStringLiteral("_") : QString::number(v, 'g', 17));
        lines << values.join(',');
    }
    return lines.join(';');
}

// Samples written as "1,2,_;3": samples split by ';', values by ','; "_" and missing channels are gaps.
Samples parseExpected(const QString &text)
{
    Samples out;
    if (text.isEmpty())
        return out;
    for (const QString &line : text.split(';')) {
        Sample s;
        s.fill(kNaN);
        const QStringList values = line.split(',');
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values[i].toLatin1();
            s[size_t(i)] = v == "_" ? kNaN : std::strtod(v.constData(), nullptr);
        }
        out.push_back(s);
    }
    return out;
}

struct Read
{
    Samples samples;
    qint64 skipped = 0;
    QStringList names;
    qsizetype mostHeld = 0;
};

// Feeds text cut at the given positions (ascending) into a fresh reader.
Read readPieces(const QByteArray &text, const std::vector<int> &cuts)
{
    TextLineReader reader;
    Read r;
    int from = 0;
    std::vector<int> ends = cuts;
    ends.push_back(text.size());
    for (int to : ends) {
        reader.feed(text.mid(from, to - from), r.samples);
        r.mostHeld = qMax(r.mostHeld, reader.buffered());
        from = to;
    }
    r.skipped = reader.skippedLines();
    r.names = reader.names();
    return r;
}

void fill(ScopeChannel &channel, int n, const std::function<double(int)> &f)
{
    for (int i = 0; i < n; ++i)
        channel.append(f(i));
}

// The spectrum's level at bin k by the definition: the Hann-windowed DFT of the newest n samples,
// against a sine of amplitude 1.
double directBinDb(const std::vector<double> &x, int n, int k)
{
    const size_t first = x.size() - size_t(n);
    std::complex<double> sum;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        sum += w * x[first + size_t(i)] * std::polar(1.0, -2 * M_PI * double(k) * i / n);
    }
    // A sine's amplitude splits between k and -k; at 0 and n / 2 they are one bin.
    const double scale = k == 0 || 2 * k == n ? 2.0 / n : 4.0 / n;
    return 20 * std::log10(std::abs(sum) * scale);
}

} // namespace

class TestScopeUnits : public QObject
{
    Q_OBJECT
private slots:
    void textLines_data();
    void textLines();
    void textLinesCutAnywhere();
    void overlongLines();
    void textNamesChangeAndClear();

    void channelRisesSumsAndSpans();
    void statistics_data();
    void statistics();
    void statisticsSpanAndGaps();
    void frequencyNeedsTwoPeriods();
    void cursors();

    void spectrumPeak_data();
    void spectrumPeak();
    void spectrumSpanAndGaps();

    void triggerSingleShot();
    void triggerEdges_data();
    void triggerEdges();
    void triggerHoldsOffAndIgnoresNoise();
    void triggerAutoFreeRuns();
};

void TestScopeUnits::textLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("separators") << QByteArray("1,2;3 4\t5\n6 ,; \t7\n") << "1,2,3,4,5;6,7" << 0
                                << QStringList();
    QTest::newRow("cr lf") << QByteArray("1 2\r\n3\r\n4\n") << "1,2;3;4" << 0 << QStringList();
    QTest::newRow("number forms") << QByteArray("nan inf -inf 1e3 -2.5E-2 +7 .5 5.\n")
                                  << "_,inf,-inf,1000,-0.025,7,0.5,5" << 0 << QStringList();
    QTest::newRow("out of range") << QByteArray("1e999,-1e999,1e-999\n") << "inf,-inf,0" << 0
                                  << QStringList();
    QTest::newRow("past the eighth") << QByteArray("1 2 3 4 5 6 7 8 9 10\n") << "1,2,3,4,5,6,7,8" << 0
                                     << QStringList();
    QTest::newRow("fewer values are gaps") << QByteArray("1 2 3\n4\n") << "1,2,3;4" << 0 << QStringList();
    // Tokens that are not whole numbers take no position; lines without any number are counted.
    QTest::newRow("junk") << QByteArray("hello world\n\n \t \n1 x 2\n12V 3 0x10 1,5\nok\n-\n") << "1,2;3,1,5"
                          << 3 << QStringList();
    QTest::newRow("names") << QByteArray("a:1 b=2\nb:5,a:6\nc:7\n") << "1,2;6,5;_,_,7" << 0
                           << QStringList{"a", "b", "c"};
    QTest::newRow("name token before its value")
        << QByteArray("speed: 12 temp= -3\nx: y 4\n") << "12,-3;4" << 0 << QStringList{"speed", "temp"};
    QTest::newRow("named and positional") << QByteArray("x:1 2\n:3\n") << "1,2;3" << 0 << QStringList{"x"};
    QTest::newRow("ninth name dropped")
        << QByteArray("a:1 b:2 c:3 d:4 e:5 f:6 g:7 h:8 i:9\ni:1 h:2\n") << "1,2,3,4,5,6,7,8;_,_,_,_,_,_,_,2"
        << 0 << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    QTest::newRow("non-number named") << QByteArray("a:foo 3\n") << "3" << 0 << QStringList();
    QTest::newRow("utf-8 name") << QByteArray("\xe9\x80\x9f\xe5\xba\xa6=1.5\n") << "1.5" << 0
                                << QStringList{QString::fromUtf8("\xe9\x80\x9f\xe5\xba\xa6")};
    QTest::newRow("no line end yet") << QByteArray("1 2\n3") << "1,2" << 0 << QStringList();
}

void TestScopeUnits::textLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QFETCH(int, skipped);
    QFETCH(QStringList, names);

    TextLineReader reader;
    Samples samples;
    reader.feed(text, samples);
    QCOMPARE(describe(samples), describe(parseExpected(expected)));
    QVERIFY(sameSamples(samples, parseExpected(expected)));
    QCOMPARE(reader.skippedLines(), qint64(skipped));
    QCOMPARE(reader.names(), names);
    QCOMPARE(reader.takeNamesChanged(), !names.isEmpty());
    QVERIFY(!reader.takeNamesChanged());
}

// A stream cut at every position, and fed byte by byte, reads as it does whole: CR|LF split between
// reads, a name split in two, a line split right before its LF.
void TestScopeUnits::textLinesCutAnywhere()
{
    const QByteArray text =
        "t:1,v=2\r\n3 4\r\nnope\r\n\r\n5e-1;-inf\n" + QByteArray(5000, 'x') + "\r\nv:7 t: 8\r\n9\r";
    const Read whole = readPieces(text, {});
    QCOMPARE(describe(whole.samples), describe(parseExpected("1,2;3,4;0.5,-inf;8,7")));
    QCOMPARE(whole.skipped, qint64(2));
    QCOMPARE(whole.names, (QStringList{"t", "v"}));

    for (int cut = 1; cut < text.size(); ++cut) {
        const Read r = readPieces(text, {cut});
        QVERIFY2(sameSamples(r.samples, whole.samples) && r.skipped == whole.skipped &&
                     r.names == whole.names,
                 qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(describe(r.samples))));
        QVERIFY(r.mostHeld <= TextLineReader::kMaxLineLength + 1);
    }
    std::vector<int> everyByte;
    for (int i = 1; i < text.size(); ++i)
        everyByte.push_back(i);
    const Read bytes = readPieces(text, everyByte);
    QVERIFY(sameSamples(bytes.samples, whole.samples));
    QCOMPARE(bytes.skipped, whole.skipped);
}

// A line is taken up to kMaxLineLength bytes without its CR LF; one byte more and it is dropped and
// counted, in one piece or arriving slowly, and the reader never holds more than the bound and a CR.
void TestScopeUnits::overlongLines()
{
    const int max = int(TextLineReader::kMaxLineLength);
    const QByteArray fits = "1" + QByteArray(max - 2, ' ') + "2";
    const QByteArray tooLong = "1" + QByteArray(max - 1, ' ') + "2";
    const QByteArray text = fits + "\r\n" + tooLong + "\r\n" + tooLong + QByteArray(3 * max, ' ') + "\n3\n";
    for (int piece : {1, 7, max, max + 1, 100000}) {
        std::vector<int> cuts;
        for (int at = piece; at < text.size(); at += piece)
            cuts.push_back(at);
        const Read r = readPieces(text, cuts);
        QCOMPARE(describe(r.samples), describe(parseExpected("1,2;3")));
        QCOMPARE(r.skipped, qint64(2));
        QVERIFY2(r.mostHeld <= max + 1, qPrintable(QString::number(r.mostHeld)));
    }
}

void TestScopeUnits::textNamesChangeAndClear()
{
    TextLineReader reader;
    Samples samples;
    reader.feed(QByteArray("a:1\n"), samples);
    QVERIFY(reader.takeNamesChanged());
    reader.feed(QByteArray("a:2\n3 4 5\n"), samples);
    QVERIFY(!reader.takeNamesChanged()); // a known name changes nothing
    QCOMPARE(reader.channelCount(), 3);
    reader.feed(QByteArray("1 2 3 4 5 6 7 8 9 9 9\n"), samples);
    QCOMPARE(reader.channelCount(), 8);
    reader.feed(QByteArray("half a li"), samples);
    QVERIFY(reader.buffered() > 0);

    reader.clear();
    QVERIFY(reader.takeNamesChanged());
    QVERIFY(reader.names().isEmpty());
    QCOMPARE(reader.buffered(), qsizetype(0));
    QCOMPARE(reader.channelCount(), 0);
    samples.clear();
    reader.feed(QByteArray("ne\nb:1\n"), samples); // the half line went with the clear
    QCOMPARE(describe(samples), QStringLiteral("1,_,_,_,_,_,_,_"));
    QCOMPARE(reader.names(), QStringList{"b"});
    QCOMPARE(reader.skippedLines(), qint64(1));
}

// The channel's rises through a band, its sums and its contiguous pieces, against plain loops, over three
// chunks (the first dropped) with gaps and infinities.
void TestScopeUnits::channelRisesSumsAndSpans()
{
    const qint64 chunk = ScopeChannel::kChunkSize;
    ScopeChannel channel(2 * chunk);
    std::vector<double> values;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> small(-50, 50);
    for (qint64 i = 0; i < 3 * chunk - 100; ++i) {
        // Mostly within +-50, with rare far values (so that most blocks are skipped for a wide
        // band), gaps and infinities.
        double v = small(random);
        if (i % 4099 == 17)
            v = 1000 + double(i % 7);
        else if (i % 4099 == 2017)
            v = -1000;
        else if (i % 30011 == 5)
            v = i % 2 ? kInf : -kInf;
        else if (i % 13 == 0)
            v = kNaN;
        channel.append(v);
        values.push_back(v);
    }
    QCOMPARE(channel.firstIndex(), chunk);
    const qint64 end = qint64(values.size());
    qint64 changes = 0;
    for (qint64 a : {qint64(0), chunk - 1, chunk + 15, chunk + 256, 2 * chunk - 3, end - 20}) {
        for (qint64 b : {a + 1, a + 300, 2 * chunk + 7, end + 5}) {
            for (std::pair<double, double> band : {std::make_pair(-999.0, 999.0), std::make_pair(-30.0, 30.0),
                                                   std::make_pair(0.0, 0.0), std::make_pair(-1e300, 1e300)}) {
                const ScopeChannel::Rises got = channel.rises(a, b, band.first, band.second);
                const ScopeChannel::Rises want = plainRises(values, chunk, a, b, band.first, band.second);
                QCOMPARE(got.count, want.count);
                QCOMPARE(got.firstAt, want.firstAt);
                QCOMPARE(got.firstFrom, want.firstFrom);
                QCOMPARE(got.lastAt, want.lastAt);
                QCOMPARE(got.lastFrom, want.lastFrom);
                changes += got.count;
            }
        }
    }
    QVERIFY(changes > 1000);

    // Sums over whole chunks (kept while appending) and the partly covered ends; the values are whole
    // numbers, so every sum is exact.
    for (std::pair<qint64, qint64> range :
         {std::make_pair(qint64(0), end), std::make_pair(chunk + 3, end - 1), std::make_pair(2 * chunk, end),
          std::make_pair(chunk + 5, chunk + 6)}) {
        ScopeChannel::Sums want;
        for (qint64 k = qMax(range.first, chunk); k < range.second; ++k) {
            const double v = values[size_t(k)];
            if (std::isfinite(v)) {
                want.sum += v;
                want.squares += v * v;
                ++want.count;
            }
        }
        const ScopeChannel::Sums got = channel.sums(range.first, range.second);
        QCOMPARE(got.count, want.count);
        QCOMPARE(got.sum, want.sum);
        QCOMPARE(got.squares, want.squares);
    }

    qint64 next = chunk + 10;
    int pieces = 0;
    channel.forEachSpan(chunk + 10, end + 5, [&](const double *v, qint64 index, qint64 n) {
        QCOMPARE(index, next);
        for (qint64 i = 0; i < n; ++i)
            QVERIFY(sameValue(v[i], values[size_t(index + i)]));
        next += n;
        ++pieces;
    });
    QCOMPARE(next, end);
    QCOMPARE(pieces, 2);
}

void TestScopeUnits::statistics_data()
{
    QTest::addColumn<int>("shape"); // 0: sine, 1: square of duty 1/4, 2: sine with noise at the crossings
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("rms");
    QTest::addColumn<double>("frequency");

    // Sine 1 + 2 sin(2 pi k / 50) over 20 whole periods: mean 1, RMS sqrt(1 + 2^2 / 2).
    QTest::newRow("sine in samples") << 0 << 0.0 << 1.0 << std::sqrt(3.0) << 1.0 / 50;
    QTest::newRow("sine at 1 kHz") << 0 << 1000.0 << 1.0 << std::sqrt(3.0) << 20.0;
    // 0 with 5 for a quarter of each 40 samples: mean 1.25, RMS sqrt(25 / 4).
    QTest::newRow("square") << 1 << 0.0 << 1.25 << 2.5 << 1.0 / 40;
    // Noise of a tenth of the amplitude would make extra mean crossings without the hysteresis.
    QTest::newRow("noisy sine") << 2 << 200.0 << 1.0 << std::sqrt(3.0) << 4.0;
}

void TestScopeUnits::statistics()
{
    QFETCH(int, shape);
    QFETCH(double, rate);
    QFETCH(double, mean);
    QFETCH(double, rms);
    QFETCH(double, frequency);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) {
        const double sine = 1 + 2 * std::sin(2 * M_PI * i / 50);
        values.push_back(shape == 1 ? (i % 40 < 10 ? 5.0 : 0.0) : shape == 2 ? sine + noise(random) : sine);
    }
    ScopeChannel channel;
    for (double v : values)
        channel.append(v);
    const ScopeAxis axis{rate};
    const scope::Statistics st = scope::statistics(channel, axis.x(0), axis.x(999), axis);

    const double min = *std::min_element(values.begin(), values.end());
    const double max = *std::max_element(values.begin(), values.end());
    QCOMPARE(st.count, qint64(1000));
    QCOMPARE(st.min, min);
    QCOMPARE(st.max, max);
    QCOMPARE(st.peakToPeak, max - min);
    const double tolerance = shape == 2 ? 0.02 : 1e-9;
    QVERIFY2(std::fabs(st.mean - mean) < tolerance, qPrintable(QString::number(st.mean, 'g', 17)));
    QVERIFY2(std::fabs(st.rms - rms) < tolerance, qPrintable(QString::number(st.rms, 'g', 17)));
    // The noise moves each crossing by up to a sample (0.2 against a slope of 0.25 per sample).
    QVERIFY2(std::fabs(st.frequency / frequency - 1) < (shape == 2 ? 3e-3 : 1e-9),
             qPrintable(QString::number(st.frequency, 'g', 17)));
    // Rising crossings at 50, 100, .. 950 (the sine starts at its mean, not below it), and at
    // 39.25, 79.25, .. 959.25 (where a line from 0 to 5 passes 1.25).
    QCOMPARE(st.periods, shape == 1 ? 23 : 18);
}

// The span picks the samples whose x lies in it; gaps and infinities are left out of every figure.
void TestScopeUnits::statisticsSpanAndGaps()
{
    ScopeChannel channel;
    fill(channel, 3000, [](int i) {
        if (i % 7 == 3)
            return kNaN;
        if (i == 1500)
            return -kInf;
        return 1 + 2 * std::sin(2 * M_PI * i / 100);
    });
    const ScopeAxis axis{1000};
    // x 0.1005 .. 2.9 s: samples 101 .. 2900, of which 400 are gaps (i % 7 == 3) and one is -inf.
    const scope::Statistics st = scope::statistics(channel, 2.9, 0.1005, axis);
    QCOMPARE(st.count, qint64(2800 - 400 - 1));
    double min = kInf, max = -kInf;
    for (qint64 i = 101; i <= 2900; ++i) {
        const double v = channel.value(i);
        if (std::isfinite(v)) {
            min = qMin(min, v);
            max = qMax(max, v);
        }
    }
    QCOMPARE(st.min, min);
    QCOMPARE(st.max, max);
    // The gaps fall on every phase of the sine alike, so they shift neither the mean nor the RMS.
    QVERIFY(std::fabs(st.mean - 1) < 1e-3);
    QVERIFY(std::fabs(st.rms - std::sqrt(3.0)) < 1e-3);
    QVERIFY(std::fabs(st.frequency - 10) < 1e-4);

    // Beyond the samples held, or a NaN bound: nothing.
    QCOMPARE(scope::statistics(channel, 5, 6, axis).count, qint64(0));
    QVERIFY(std::isnan(scope::statistics(channel, 5, 6, axis).mean));
    QCOMPARE(scope::statistics(channel, kNaN, 1, axis).count, qint64(0));
    // Bounds far out clip to the samples held.
    QCOMPARE(scope::statistics(channel, -1e300, 1e300, ScopeAxis{}).count, qint64(3000 - 429 - 1));
}

void TestScopeUnits::frequencyNeedsTwoPeriods()
{
    ScopeChannel channel;
    fill(channel, 1000, [](int i) { return std::sin(2 * M_PI * (i + 0.5) / 100); });
    // 0 .. 250 holds rising crossings at 0 (no low before it), 100 and 200: one period only.
    const scope::Statistics one = scope::statistics(channel, 0, 250, ScopeAxis{});
    QVERIFY(std::isnan(one.frequency));
    QCOMPARE(one.periods, 0);
    // To 310 the crossing at 300 makes two.
    const scope::Statistics two = scope::statistics(channel, 0, 310, ScopeAxis{});
    QCOMPARE(two.periods, 2);
    QVERIFY(std::fabs(two.frequency - 0.01) < 1e-6);
    // A constant has no period and no spread.
    ScopeChannel flat;
    fill(flat, 100, [](int) { return 0.1; });
    const scope::Statistics st = scope::statistics(flat, 0, 99, ScopeAxis{});
    QCOMPARE(st.peakToPeak, 0.0);
    QCOMPARE(st.mean, 0.1);
    QVERIFY(std::isnan(st.frequency));
}

void TestScopeUnits::cursors()
{
    const scope::CursorSpan span = scope::cursorSpan(0.010, 0.035);
    QVERIFY(std::fabs(span.dx - 0.025) < 1e-15);
    QVERIFY(std::fabs(span.inverseDx - 40) < 1e-9);
    QVERIFY(std::isnan(scope::cursorSpan(2, 2).inverseDx));
    QCOMPARE(scope::cursorSpan(5, 3).dx, -2.0);

    ScopeChannel channel;
    fill(channel, 100, [](int i) { return i == 50 ? kNaN : 2.0 * i; });
    const ScopeAxis axis{4};
    // 2.6 s is sample 10.4, which rounds to 10; 5.125 s is 20.5, which rounds up to 21.
    const scope::CursorValues v = scope::cursorValues(channel, 2.6, 5.125, axis);
    QCOMPARE(v.y1, 20.0);
    QCOMPARE(v.y2, 42.0);
    QCOMPARE(v.dy, 22.0);
    QVERIFY(std::isnan(scope::cursorValues(channel, 12.5, 2.5, axis).dy)); // a gap at 50
    QVERIFY(std::isnan(scope::cursorValues(channel, 2.5, 25, axis).y2));   // past the last sample
    QCOMPARE(scope::cursorValues(channel, 2.5, 2.5, axis).y2, 20.0);
    QCOMPARE(scope::cursorValues(channel, 99, 0, ScopeAxis{}).dy, -198.0);
}

void TestScopeUnits::spectrumPeak_data()
{
    QTest::addColumn<int>("shape");     // 0: sine, 1: square
    QTest::addColumn<double>("cycles"); // periods in the 4096 transformed samples
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("rate");

    QTest::newRow("sine on a bin") << 0 << 100.0 << 2.0 << 0.0;
    QTest::newRow("sine between bins") << 0 << 100.37 << 0.5 << 8000.0;
    QTest::newRow("sine with an offset") << 0 << 7.5 << 1.0 << 0.0;
    QTest::newRow("square") << 1 << 64.0 << 3.0 << 1000.0;
}

void TestScopeUnits::spectrumPeak()
{
    QFETCH(int, shape);
    QFETCH(double, cycles);
    QFETCH(double, amplitude);
    QFETCH(double, rate);

    const int n = 4096;
    std::vector<double> x;
    for (int i = 0; i < 5000; ++i) { // 5000 samples: the newest 4096 are transformed
        const double phase = cycles * (i - (5000 - n)) / n;
        x.push_back(shape == 1 ? (std::fmod(phase, 1.0) < 0.5 ? amplitude : -amplitude)
                               : 20 + amplitude * std::sin(2 * M_PI * phase + 0.3));
    }
    ScopeChannel channel;
    for (double v : x)
        channel.append(v);
    ScopeSpectrum spectrum;
    const ScopeAxis axis{rate};
    const ScopeSpectrum::Result &r = spectrum.compute(channel, axis.x(0), axis.x(4999), axis);
    QCOMPARE(r.size, n);
    QCOMPARE(r.firstIndex, qint64(5000 - n));
    QCOMPARE(int(r.db.size()), n / 2 + 1);
    QCOMPARE(r.binWidth, axis.frequency(1.0 / n));

    const double expectedFrequency = axis.frequency(cycles / n);
    QVERIFY2(std::fabs(r.peakFrequency - expectedFrequency) < 0.001 * r.binWidth,
             qPrintable(QStringLiteral("%1 against %2")
                            .arg(r.peakFrequency, 0, 'g', 12)
                            .arg(expectedFrequency, 0, 'g', 12)));
    // Every bin against the windowed DFT written out; the peak's level against the sine's amplitude
    // (a square's fundamental by the DFT; between bins the refinement within 0.005 dB and 0.001 bin).
    const int k = int(std::lround(cycles));
    for (int bin : {0, 1, k - 1, k, k + 1, 3 * k}) {
        const double direct = directBinDb(x, n, bin);
        if (direct < -150) // nothing there but rounding (a square's DC)
            QVERIFY(r.db[size_t(bin)] < -150);
        else
            QVERIFY2(std::fabs(r.db[size_t(bin)] - direct) < 1e-6, qPrintable(QString::number(bin)));
    }
    const double level = shape == 1 ? directBinDb(x, n, k) : 20 * std::log10(amplitude);
    QVERIFY2(std::fabs(r.peakDb - level) < (cycles == k ? 1e-6 : 0.005),
             qPrintable(QStringLiteral("%1 dB against %2").arg(r.peakDb, 0, 'g', 12).arg(level, 0, 'g', 12)));
    if (shape == 0)
        QVERIFY(std::fabs(r.db[0] - 20 * std::log10(20.0)) < 0.01); // the offset at DC
}

// The span's newest power of two is transformed; gaps count as the mean, so they add no line.
void TestScopeUnits::spectrumSpanAndGaps()
{
    ScopeChannel channel;
    fill(channel, 3000, [](int i) { return i % 10 == 0 ? kNaN : 5 + std::cos(2 * M_PI * i / 16); });
    ScopeSpectrum spectrum;
    const ScopeSpectrum::Result &r = spectrum.compute(channel, 100, 1200, ScopeAxis{});
    QCOMPARE(r.size, 1024);
    QCOMPARE(r.firstIndex, qint64(1201 - 1024));
    QCOMPARE(r.gaps, qint64(103)); // 180, 190, .. 1200
    QVERIFY(std::fabs(r.peakFrequency - 1.0 / 16) < 0.01 / 1024);
    QVERIFY(std::fabs(r.peakDb - 20 * std::log10(0.9)) < 0.5); // a tenth of the samples missing
    QVERIFY(std::fabs(r.db[0] - 20 * std::log10(5.0)) < 0.05);

    // Reused with another size, and with nothing to transform.
    QCOMPARE(spectrum.compute(channel, 0, 2999, ScopeAxis{}).size, 2048);
    QCOMPARE(spectrum.compute(channel, 10, 12, ScopeAxis{}).size, 0);
    ScopeChannel gaps;
    fill(gaps, 64, [](int) { return kNaN; });
    QCOMPARE(spectrum.compute(gaps, 0, 63, ScopeAxis{}).size, 0);
    QVERIFY(spectrum.compute(gaps, 0, 63, ScopeAxis{}).db.empty());
}

// Single captures the first step after arming, asks for a pause once its window is full, and
// ignores what follows until armed again.
void TestScopeUnits::triggerSingleShot()
{
    ScopeChannel channel;
    ScopeTrigger trigger;
    trigger.setSettings({ScopeTrigger::Single, 0, ScopeTrigger::Rising, 0.5, 0});
    trigger.setWidth(40);
    fill(channel, 100, [](int) { return 0.0; });
    QVERIFY(!trigger.update(&channel, 1, 0).show);
    QCOMPARE(trigger.state(), ScopeTrigger::Armed);

    fill(channel, 20, [](int) { return 1.0; }); // the step at 100
    ScopeTrigger::View v = trigger.update(&channel, 1, 10);
    QVERIFY(v.show);
    QCOMPARE(v.triggerIndex, qint64(100));
    QCOMPARE(v.left, 90.0);
    QCOMPARE(v.right, 130.0);
    QVERIFY(!v.pause); // 120 samples: the window runs to 130
    QCOMPARE(trigger.state(), ScopeTrigger::Triggered);

    fill(channel, 10, [](int) { return 1.0; }); // 129 is the last
    QVERIFY(!trigger.update(&channel, 1, 20).pause);
    fill(channel, 5, [](int i) { return i < 2 ? 1.0 : 0.0; }); // 130 filled; a fall at 132
    fill(channel, 5, [](int) { return 1.0; });                 // another rise at 135
    v = trigger.update(&channel, 1, 30);
    QVERIFY(v.pause);
    QVERIFY(!v.show);
    QCOMPARE(trigger.state(), ScopeTrigger::Stopped);
    fill(channel, 5, [](int) { return 0.0; });
    fill(channel, 5, [](int) { return 1.0; });
    QVERIFY(!trigger.update(&channel, 1, 40).show);

    trigger.arm();
    fill(channel, 5, [](int) { return 0.0; });
    fill(channel, 50, [](int) { return 1.0; }); // rise at 155: the window is full at once
    v = trigger.update(&channel, 1, 50);
    QVERIFY(v.show && v.pause);
    QCOMPARE(v.triggerIndex, qint64(155));
}

void TestScopeUnits::triggerEdges_data()
{
    QTest::addColumn<int>("edge");
    QTest::addColumn<double>("level");
    QTest::addColumn<qint64>("first");  // latest crossing among the first 400 samples
    QTest::addColumn<qint64>("second"); // latest after the first window, among 400 more

    // Square wave of period 100: high on [20, 70) of each period, low elsewhere.
    QTest::newRow("rising") << int(ScopeTrigger::Rising) << 0.5 << qint64(320) << qint64(720);
    QTest::newRow("falling") << int(ScopeTrigger::Falling) << 0.5 << qint64(370) << qint64(770);
    QTest::newRow("level above the signal") << int(ScopeTrigger::Rising) << 1.5 << qint64(-1) << qint64(-1);
}

void TestScopeUnits::triggerEdges()
{
    QFETCH(int, edge);
    QFETCH(double, level);
    QFETCH(qint64, first);
    QFETCH(qint64, second);

    auto square = [](int i) { return i % 100 >= 20 && i % 100 < 70 ? 1.0 : 0.0; };
    ScopeChannel channels[2];
    ScopeTrigger trigger;
    trigger.setSettings({ScopeTrigger::Normal, 1, ScopeTrigger::Edge(edge), level, 0});
    trigger.setWidth(200);
    for (int i = 0; i < 400; ++i) {
        channels[0].append(0);
        channels[1].append(square(i));
    }
    ScopeTrigger::View v = trigger.update(channels, 2, 0);
    QCOMPARE(v.show, first >= 0);
    QCOMPARE(v.triggerIndex, first);
    if (first >= 0)
        QCOMPARE(v.left, double(first) - 50);
    for (int i = 400; i < 800; ++i) {
        channels[0].append(0);
        channels[1].append(square(i));
    }
    v = trigger.update(channels, 2, 100);
    QCOMPARE(v.triggerIndex, second);
    QVERIFY(!v.pause);
    // The trigger channel out of range triggers nothing.
    trigger.setSettings({ScopeTrigger::Normal, 2, ScopeTrigger::Edge(edge), level, 0});
    QVERIFY(!trigger.update(channels, 2, 200).show);
}

// The hysteresis keeps a signal hovering at the level from triggering again and again, and a shown
// window holds the trigger off until it is full.
void TestScopeUnits::triggerHoldsOffAndIgnoresNoise()
{
    for (double hysteresis : {0.3, 0.0}) {
        ScopeChannel channel;
        ScopeTrigger trigger;
        trigger.setSettings({ScopeTrigger::Normal, 0, ScopeTrigger::Rising, 0, hysteresis});
        trigger.setWidth(8); // the window of a crossing at k is [k - 2, k + 6]
        fill(channel, 5, [](int) { return -1.0; });
        fill(channel, 40, [](int i) { return i % 2 ? -0.1 : 0.1; }); // 0.1 at 5, 7, .. 43
        ScopeTrigger::View v = trigger.update(&channel, 1, 0);
        // Without hysteresis every 0.1 after a -0.1 crosses, and the update shows the latest, 43.
        QCOMPARE(v.triggerIndex, hysteresis > 0 ? qint64(5) : qint64(43));
        if (hysteresis == 0)
            continue;

        fill(channel, 5, [](int) { return -1.0; });
        fill(channel, 3, [](int) { return 1.0; }); // a clean step at 50
        v = trigger.update(&channel, 1, 10);
        QCOMPARE(v.triggerIndex, qint64(50));
        QCOMPARE(v.right, 56.0);
        fill(channel, 1, [](int) { return -1.0; });
        fill(channel, 5, [](int) { return 1.0; }); // a step at 54, inside 50's window
        QVERIFY(!trigger.update(&channel, 1, 20).show);
        fill(channel, 1, [](int) { return -1.0; });
        fill(channel, 1, [](int) { return 1.0; }); // a step at 60, after it
        v = trigger.update(&channel, 1, 30);
        QCOMPARE(v.triggerIndex, qint64(60));
        QCOMPARE(v.left, 58.0);
    }
}

// Auto shows the newest samples once no crossing has come for a second, and a crossing again when
// one comes.
void TestScopeUnits::triggerAutoFreeRuns()
{
    ScopeChannel channel;
    ScopeTrigger trigger;
    trigger.setSettings({ScopeTrigger::Auto, 0, ScopeTrigger::Rising, 0.5, 0});
    trigger.setWidth(50);
    fill(channel, 300, [](int) { return 0.0; });
    QVERIFY(!trigger.update(&channel, 1, 5000).show); // the second counts from here
    fill(channel, 10, [](int) { return 0.0; });
    QVERIFY(!trigger.update(&channel, 1, 5999).show);
    ScopeTrigger::View v = trigger.update(&channel, 1, 6000);
    QVERIFY(v.show);
    QCOMPARE(v.triggerIndex, qint64(-1));
    QCOMPARE(v.right, 309.0);
    QCOMPARE(v.left, 259.0);
    QCOMPARE(trigger.state(), ScopeTrigger::FreeRunning);

    fill(channel, 100, [](int i) { return i >= 20 ? 1.0 : 0.0; }); // rises at 330
    v = trigger.update(&channel, 1, 6100);
    QCOMPARE(v.triggerIndex, qint64(330));
    QCOMPARE(trigger.state(), ScopeTrigger::Triggered);
    fill(channel, 10, [](int) { return 1.0; });
    QVERIFY(!trigger.update(&channel, 1, 7099).show); // within a second of the crossing
    QCOMPARE(trigger.update(&channel, 1, 7100).triggerIndex, qint64(-1));

    // Off never moves the view.
    trigger.setSettings({ScopeTrigger::Off, 0, ScopeTrigger::Rising, 0.5, 0});
    fill(channel, 10, [](int i) { return i % 2; });
    QVERIFY(!trigger.update(&channel, 1, 20000).show);
    QCOMPARE(trigger.state(), ScopeTrigger::Idle);
}

QTEST_GUILESS_MAIN(TestScopeUnits)
#include "tst_scopeunits.moc"
