// SPDX-License-Identifier: GPL-3.0-or-later
// The GPS tab's network and replay sources, where what a server or a file holds is read.
//
// GpsdStream against a plain model written here from its contract: a stream that does not begin
// with "{" passes whole; a first line (at most kMaxGreetingBytes with its LF) that is a JSON object
// of class VERSION makes it gpsd, whose lines beginning with "{" are dropped and the others passed;
// any other first line passes with the rest. The stream is fed whole and in pieces (empty reads
// included): both must give the model's bytes, and ask for the watch once exactly when it is gpsd.
//
// ReplayPacer over the stream's lines: every delay lies between 0 and the longest wait the speed
// allows, and each time found is a time of day.
//
// Input: a flags byte (bit 0: the stream begins with gpsd's greeting, so that its side is reached
// at once; bits 1-3 pick the replay speed), a byte for the number of piece sizes, the piece sizes
// (two bytes each) at the very end of the input, and the stream in between.
#include "fuzzsupport.h"

#include "tools/gps/gpsdstream.h"
#include "tools/gps/replaypacer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <vector>

namespace {

QByteArray model(const QByteArray &in, bool *gpsd)
{
    *gpsd = false;
    if (in.isEmpty() || in[0] != '{')
        return in;
    const int nl = in.indexOf('\n');
    const int firstLine = nl < 0 ? in.size() : nl + 1;
    if (firstLine > GpsdStream::kMaxGreetingBytes)
        return in;
    if (nl < 0)
        return QByteArray(); // still waiting for the end of what may be the greeting
    const QJsonDocument doc = QJsonDocument::fromJson(in.left(firstLine).trimmed());
    if (!doc.isObject() || doc.object().value(QLatin1String("class")).toString() != QLatin1String("VERSION"))
        return in;
    *gpsd = true;
    QByteArray out;
    for (int at = firstLine; at < in.size();) {
        const int end = in.indexOf('\n', at);
        const int stop = end < 0 ? in.size() : end + 1;
        if (in[at] != '{')
            out += in.mid(at, stop - at);
        at = stop;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader input(data, size);
    const uint8_t flags = input.byte();
    const int pieceCount = input.byte();
    size_t got = 0;
    const uint8_t *sizes = input.takeBack(size_t(pieceCount) * 2, &got);
    std::vector<int> pieces;
    for (size_t i = 0; i + 1 < got; i += 2)
        pieces.push_back(sizes[i] | (sizes[i + 1] & 0x3F) << 8);
    size_t streamSize = 0;
    const uint8_t *streamBytes = input.take(input.remaining(), &streamSize);
    QByteArray stream(reinterpret_cast<const char *>(streamBytes), int(streamSize));
    if (flags & 1)
        stream.prepend("{\"class\":\"VERSION\",\"release\":\"3.22\"}\r\n");

    bool gpsd = false;
    const QByteArray expected = model(stream, &gpsd);

    GpsdStream whole;
    const GpsdStream::Result all = whole.feed(stream);
    FUZZ_CHECK(all.nmea == expected);
    FUZZ_CHECK(all.askWatch == gpsd);
    FUZZ_CHECK(whole.isGpsd() == gpsd);

    GpsdStream cut;
    QByteArray out;
    int asked = 0;
    bool advances = false; // some piece is not an empty read
    for (const int n : pieces)
        advances = advances || n > 0;
    for (int at = 0, p = 0; at < stream.size(); ++p) {
        const int n = advances ? pieces[size_t(p) % pieces.size()] : 1;
        const GpsdStream::Result r = cut.feed(stream.mid(at, n));
        out += r.nmea;
        asked += r.askWatch;
        at += n;
    }
    FUZZ_CHECK(out == expected);
    FUZZ_CHECK(asked == (gpsd ? 1 : 0));

    static const double kSpeeds[] = {1, 2, 5, 10, 0, 0.5, 3, 1000};
    const double speed = kSpeeds[(flags >> 1) & 7];
    ReplayPacer pacer(speed);
    const qint64 longest =
        qint64(qMax<qint64>(ReplayPacer::kMaxGapMs, ReplayPacer::kUntimedGapMs) / (speed > 0 ? speed : 1)) +
        1;
    for (const QByteArray &line : stream.split('\n')) {
        const qint64 d = pacer.delayBefore(line);
        FUZZ_CHECK(d >= 0 && d <= longest);
        FUZZ_CHECK(speed > 0 || d == 0);
        if (const auto t = ReplayPacer::sentenceTime(line))
            FUZZ_CHECK(*t >= 0 && *t < ReplayPacer::kDayMs + 1000);
    }
    return 0;
}
