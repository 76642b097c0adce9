// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/framedecoder.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

using Lengths = QVector<int>; // payload length of codes 1, 2, 3

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray frame(int code, const QByteArray &payload)
{
    const char k = char(code), inv = char(255 - code);
    return QByteArray(1, k) + QByteArray(1, inv) + payload + QByteArray(1, inv) + QByteArray(1, k);
}

QByteArray filled(int n, char c)
{
    return QByteArray(n, c);
}

QString describe(int code, const char *payload, int length)
{
    return QString::number(code) + QLatin1Char(':') +
           QString::fromLatin1(QByteArray(payload, length).toHex());
}

// Feeds the chunks one call each and lists the frames handed out as "K:payload-hex".
QStringList decode(FrameDecoder &d, const QList<QByteArray> &chunks)
{
    QStringList frames;
    for (const QByteArray &c : chunks)
        d.feed(c.constData(), c.size(), [&](int code, const char *payload) {
            frames << describe(code, payload, d.frameLength(code));
        });
    return frames;
}

FrameDecoder decoderWith(const Lengths &lengths)
{
    FrameDecoder d;
    for (int k = 1; k <= 3; ++k)
        d.setFrameLength(k, lengths[k - 1]);
    return d;
}

// The stream cut exactly as a reader of the link format would do it, one pass at a time, erasing
// from the front and searching again from the start. Small inputs only: it is quadratic.
class ReferenceCutter
{
public:
    explicit ReferenceCutter(const Lengths &l)
        : m_len{0, l[0], l[1], l[2]}
    {
    }

    QStringList feed(const QByteArray &chunk)
    {
        QStringList frames;
        m_buf += chunk;
        for (;;) {
            if (m_buf.isEmpty())
                break;
            int i = -1;
            for (int p = 0; p + 1 < m_buf.size(); ++p) {
                const uchar b = uchar(m_buf[p]);
                if (b >= 1 && b <= 3 && uchar(m_buf[p + 1]) == uchar(255 - b)) {
                    i = p;
                    break;
                }
            }
            if (i < 0)
                break;
            m_buf.remove(0, i);
            const int k = uchar(m_buf[0]);
            const int len = m_len[k];
            if (m_buf.size() < len + 4)
                break;
            if (uchar(m_buf[len + 2]) == uchar(255 - k) && uchar(m_buf[len + 3]) == k) {
                frames << describe(k, m_buf.constData() + 2, len);
                m_buf.remove(0, len + 4);
            } else {
                m_buf.remove(0, 1);
            }
        }
        return frames;
    }

private:
    int m_len[4];
    QByteArray m_buf;
};

} // namespace

class TestCarDecoder : public QObject
{
    Q_OBJECT
private slots:
    void cutsFrames_data();
    void cutsFrames();
    void matchesTheReferenceOnRandomStreams_data();
    void matchesTheReferenceOnRandomStreams();
    void oneLargeReadAcrossSlices();
    void noiseDoesNotAccumulate();
    void partialLargeFrameTrickleStaysBounded();
    void falseHeaderHoldsBackLaterFrames();
    void clearForgetsPartialFrame();
    void findCandidateAtEveryOffset();
};

void TestCarDecoder::cutsFrames_data()
{
    QTest::addColumn<Lengths>("lengths");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("leftOver");

    const QByteArray image600 = filled(600, '\x5A');
    QTest::newRow("noise byte, then the header, then the rest later")
        << Lengths{600, 256, 32} << QList<QByteArray>{hex("5501fe"), image600 + hex("fe01")}
        << QStringList{"1:" + image600.toHex()} << 0;

    QTest::newRow("binarised 80x60 is 604 bytes: one short waits")
        << Lengths{600, 256, 32} << QList<QByteArray>{frame(1, image600).left(603)} << QStringList() << 603;

    const QByteArray ccd = filled(256, '\x10');
    const QByteArray samples = filled(32, '\x20');
    QTest::newRow("2 CCDs of 128 and 8 floats in one read, in order")
        << Lengths{600, 256, 32} << QList<QByteArray>{frame(2, ccd) + frame(3, samples)}
        << QStringList{"2:" + ccd.toHex(), "3:" + samples.toHex()} << 0;

    QList<QByteArray> bytes;
    const QByteArray whole = hex("77") + frame(3, hex("0102")) + frame(2, hex("fdfe02"));
    for (char c : whole)
        bytes << QByteArray(1, c);
    QTest::newRow("split into single bytes")
        << Lengths{5, 3, 2} << bytes << QStringList{"3:0102", "2:fdfe02"} << 0;

    QTest::newRow("header pair split across reads")
        << Lengths{5, 3, 2} << QList<QByteArray>{hex("aabb03"), hex("fc") + hex("1122fc03")}
        << QStringList{"3:1122"} << 0;

    QTest::newRow("CCD header inside an image payload is payload")
        << Lengths{4, 2, 2} << QList<QByteArray>{frame(1, hex("02fd0000")) + frame(2, hex("0909"))}
        << QStringList{"1:02fd0000", "2:0909"} << 0;

    // The image's trailer is missing: its header is dropped and the CCD frame inside it is found.
    QTest::newRow("damaged image frame gives way to the CCD frame inside")
        << Lengths{8, 2, 2}
        << QList<QByteArray>{hex("01fe") + hex("aa") + frame(2, hex("0708")) + hex("bb0000")}
        << QStringList{"2:0708"} << 1;

    QTest::newRow("codes 0 and 4 never start a frame")
        << Lengths{0, 0, 0} << QList<QByteArray>{hex("00ffff00") + hex("04fbfb04")} << QStringList() << 1;

    QTest::newRow("wrong trailer costs exactly one byte")
        << Lengths{5, 3, 2} << QList<QByteArray>{hex("03fc") + frame(3, hex("5566")) + hex("0000")}
        << QStringList{"3:5566"} << 1;

    QTest::newRow("wrong trailer 00 00, then the next candidate")
        << Lengths{5, 3, 2} << QList<QByteArray>{hex("03fc11220000") + frame(3, hex("3344"))}
        << QStringList{"3:3344"} << 0;

    QTest::newRow("1x1 binarised image has an empty payload")
        << Lengths{0, 128, 8} << QList<QByteArray>{hex("01fefe01")} << QStringList{"1:"} << 0;

    QTest::newRow("false header waits for L+4 bytes before it is judged")
        << Lengths{6, 1, 1}
        << QList<QByteArray>{hex("01fe0000"), hex("02fd") + hex("ab"), hex("fd02"), hex("77")}
        << QStringList{"2:ab"} << 1;

    QTest::newRow("code byte at the very end is kept for the next read")
        << Lengths{5, 3, 2} << QList<QByteArray>{hex("99887702")} << QStringList() << 1;
}

void TestCarDecoder::cutsFrames()
{
    QFETCH(Lengths, lengths);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, frames);
    QFETCH(int, leftOver);
    FrameDecoder d = decoderWith(lengths);
    QCOMPARE(decode(d, chunks), frames);
    QCOMPARE(int(d.buffered()), leftOver);

    // The same bytes in one read give the same frames.
    FrameDecoder once = decoderWith(lengths);
    QByteArray all;
    for (const QByteArray &c : chunks)
        all += c;
    QCOMPARE(decode(once, {all}), frames);
}

void TestCarDecoder::matchesTheReferenceOnRandomStreams_data()
{
    QTest::addColumn<Lengths>("lengths");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("short frames") << Lengths{3, 2, 4} << 1u;
    QTest::newRow("empty payloads") << Lengths{0, 0, 0} << 2u;
    QTest::newRow("mixed lengths") << Lengths{40, 7, 16} << 3u;
    QTest::newRow("long image") << Lengths{300, 20, 8} << 4u;
}

// Frames, truncated frames, damaged trailers and noise rich in header pairs, cut into random
// reads: the decoder hands out exactly what the one-pass-at-a-time cutter hands out.
void TestCarDecoder::matchesTheReferenceOnRandomStreams()
{
    QFETCH(Lengths, lengths);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    for (int round = 0; round < 40; ++round) {
        QByteArray stream;
        while (stream.size() < 3000) {
            const int k = 1 + int(rng.bounded(3));
            QByteArray payload(lengths[k - 1], 0);
            for (char &c : payload)
                c = char(rng.bounded(4) == 0 ? 1 + rng.bounded(3) : rng.bounded(256));
            QByteArray f = frame(k, payload);
            switch (rng.bounded(6)) {
            case 0:
                f.chop(1 + int(rng.bounded(uint(f.size() - 1))));
                break;
            case 1:
                f[f.size() - 1] = char(f[f.size() - 1] ^ 0x40);
                break;
            case 2:
                f.prepend(QByteArray::fromHex(rng.bounded(2) ? "01fe" : "03fc"));
                break;
            default:
                break;
            }
            stream += f;
            const int noise = int(rng.bounded(6));
            for (int i = 0; i < noise; ++i)
                stream += char(rng.bounded(2) ? rng.bounded(256) : 253 + rng.bounded(3));
        }
        FrameDecoder d = decoderWith(lengths);
        ReferenceCutter ref(lengths);
        QStringList got, want;
        for (int pos = 0; pos < stream.size();) {
            const int n = 1 + int(rng.bounded(64));
            const QByteArray chunk = stream.mid(pos, n);
            pos += n;
            got += decode(d, {chunk});
            want += ref.feed(chunk);
        }
        QVERIFY(!want.isEmpty());
        QCOMPARE(got, want);
    }
}

void TestCarDecoder::oneLargeReadAcrossSlices()
{
    // More than one slice in a single read, with frames straddling the slice boundaries.
    FrameDecoder d = decoderWith({999, 5, 6});
    QByteArray stream;
    int expected = 0;
    while (stream.size() < 3 * int(FrameDecoder::kSliceSize) + 17) {
        stream += frame(1, filled(999, char(expected & 0x7F))) + hex("55");
        ++expected;
    }
    int seen = 0;
    bool inOrder = true;
    d.feed(stream.constData(), stream.size(), [&](int code, const char *payload) {
        inOrder =
            inOrder && code == 1 && payload[0] == char(seen & 0x7F) && payload[998] == char(seen & 0x7F);
        ++seen;
    });
    QCOMPARE(seen, expected);
    QVERIFY(inOrder);
    QVERIFY(d.buffered() <= 1);
    // The 3 MiB read went through a buffer of about one slice and one frame.
    QVERIFY(d.capacity() <= 2 * (FrameDecoder::kSliceSize + 1003));
}

void TestCarDecoder::noiseDoesNotAccumulate()
{
    FrameDecoder d = decoderWith({600, 128, 8});
    const QByteArray noise = filled(64 * 1024, '\x55');
    for (int i = 0; i < 200; ++i)
        d.feed(noise.constData(), noise.size(), [](int, const char *) { QFAIL("no frame in noise"); });
    QVERIFY(d.buffered() <= 1);
    QVERIFY(d.capacity() <= 4 * noise.size());
    // What stayed behind still joins the next bytes: nothing that could start a frame was lost.
    const QByteArray tail = hex("02") + hex("fd") + filled(128, 'x') + hex("fd02");
    QStringList frames = decode(d, {tail.left(1)});
    frames += decode(d, {tail.mid(1)});
    QCOMPARE(frames.size(), 1);
}

void TestCarDecoder::partialLargeFrameTrickleStaysBounded()
{
    // A 999 x 999 RGB565 frame arriving a few bytes at a time: kept whole, never copied per read.
    const int length = 2 * 999 * 999;
    FrameDecoder d = decoderWith({length, 1, 1});
    const QByteArray f = frame(1, filled(length, '\x11'));
    int frames = 0;
    QElapsedTimer t;
    t.start();
    for (int pos = 0; pos < f.size(); pos += 64)
        d.feed(f.constData() + pos, qMin(64, f.size() - pos), [&](int code, const char *) {
            QCOMPARE(code, 1);
            ++frames;
        });
    QCOMPARE(frames, 1);
    QCOMPARE(d.buffered(), qsizetype(0));
    // A decoder that moved the held bytes on every read would take minutes here; this is a loose
    // guard against that, not a speed measurement.
    QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
}

void TestCarDecoder::falseHeaderHoldsBackLaterFrames()
{
    // An image header (L = 6) that is not one: the complete CCD frame behind it waits until the
    // image frame's ten bytes are there and its trailer has been found wrong.
    FrameDecoder d = decoderWith({6, 1, 1});
    QCOMPARE(decode(d, {hex("01fe0000"), hex("02fdab"), hex("fd02")}), QStringList());
    QCOMPARE(decode(d, {hex("77")}), QStringList{"2:ab"});
}

void TestCarDecoder::clearForgetsPartialFrame()
{
    FrameDecoder d = decoderWith({4, 2, 2});
    QCOMPARE(decode(d, {hex("02fd01")}), QStringList());
    d.clear();
    QCOMPARE(d.buffered(), qsizetype(0));
    // The rest of the old frame is noise now; the new frame after it is found.
    QCOMPARE(decode(d, {hex("02fd02") + frame(2, hex("0a0b"))}), QStringList{"2:0a0b"});
}

void TestCarDecoder::findCandidateAtEveryOffset()
{
    // Covers both the sixteen-at-a-time scan and its tail.
    for (int code = 1; code <= 3; ++code) {
        for (int at = 0; at < 40; ++at) {
            QByteArray buf = filled(41, '\xFD');
            buf[at] = char(code);
            buf[at + 1] = char(255 - code);
            const auto *b = reinterpret_cast<const unsigned char *>(buf.constData());
            QCOMPARE(FrameDecoder::findCandidate(b, b + buf.size()) - b, qptrdiff(at));
            // Without its second byte the pair is not a candidate.
            QCOMPARE(FrameDecoder::findCandidate(b, b + at + 1) - b, qptrdiff(at + 1));
        }
    }
    const QByteArray none = hex("00ff04fb01fd02fc03fd0101fe");
    const auto *b = reinterpret_cast<const unsigned char *>(none.constData());
    QCOMPARE(FrameDecoder::findCandidate(b, b + none.size() - 1) - b, qptrdiff(none.size() - 1));
}

QTEST_GUILESS_MAIN(TestCarDecoder)
#include "tst_cardecoder.moc"
