// SPDX-License-Identifier: GPL-3.0-or-later
// The GPS reader: the same bytes must give the same events however they are cut, and the same as a
// plain byte-at-a-time splitter that hands each sentence (and a pushed file's bytes) to a second
// reader on its own.
//
// Input: one byte of flags, one byte for the number of piece sizes, the piece sizes at the very end,
// and the stream in between. With flag bit 0 the stream is a token program: a byte 0x80 + i stands
// for token i below (whole sentences and pieces of them, GB18030 characters, a zero byte and, with
// flag bits 1 and 2, a run long enough to pass the sentence limit), other bytes for themselves. A piece size
// of 0xFF is the tab's file stall time-out (abortFile), 0xFE a restart of the source (clear), 0xC0..0xFD an
// empty read.
//
// The presenter's label texts of the events then go into labels set up as the GPS tab sets up its own: each
// must be plain text, show exactly the text, and be set, laid out and drawn in bounded time, whatever markup
// the device put in its fields.
#include "fuzzsupport.h"

#include "common/conversions.h"
#include "common/foreigntext.h"
#include "tools/gps/gpspresenter.h"
#include "tools/gps/gpsreader.h"
#include "tools/gps/mapscript.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

const QByteArray kLongRun(33000, 'x'); // four of them pass the sentence limit

const char *const kTokens[] = {
    // Whole sentences, so that every handler is reached at once.
    "$GPRMC,081530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n",
    "$GPRMC,201530.25,A,0420.8281,S,00030.0000,W,0.5,54.7,311299,,,A*6C\r\n",
    "$GPVTG,54.7,T,,M,0.5,N,36.0,K*48\r\n",
    "$GPGGA,081530.25,3020.1234,N,12030.5678,E,1,08,0.9,56.1,M,37.0,M,,*41\r\n",
    "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n",
    "$GPGSV,3,1,11,12,73,067,33*75\r\n",
    "$QRLOC,3020.1234,N,12030.5678,E*",
    "$QRPLO,0420.8281,S,00030.0000,W*",
    "$QRSET,5,S,JPG,640,480*",
    "$QRSET,25,N,RGB565,0,0*",
    "$QRSET,3,N,JPG,65535,65535*",
    "$QRFLE,2,.bashrc*",
    "$QRFLE,5,a.txt*",
    "$QRFLE,3,..*",
    "$QRFLE,70000000,big*",
    // Pieces of them.
    "$GPRMC,",
    "$GPVTG,",
    "$GPGGA,",
    "$GPGSA,",
    "$GPGSV,",
    "$GPGLL,",
    "$QRLOC,",
    "$QRPLO,",
    "$QRSET,",
    "$QRFLE,",
    "$GNRMC,",
    "3020.1234",
    "12030.5678",
    "0420.8281",
    "00030.0000",
    "3644.759484",
    ",A,",
    ",V,",
    ",N,",
    ",S,",
    ",E,",
    ",W,",
    "081530.25",
    "235959.99",
    "010513",
    "311299",
    "*6C\r\n",
    "*",
    "$",
    ",",
    ",,,,,,",
    "JPG",
    "RGB565",
    "19",
    "25",
    "\xB8\xDF",
    "\x81\x39\xEE\x39",
    "\x81",
    "\xFF",
    "a.txt",
    "../",
    "..",
    "5",
    "0",
    "3",
    "36.0",
    "-1",
    "12",
    // Fields that would be laid out as rich text: tables nest, a picture names a local file.
    "<table><tr><td>",
    "<img src=/etc/hostname>",
    "<b>",
};
constexpr int kTokenCount = int(sizeof(kTokens) / sizeof(kTokens[0]));
// Token kTokenCount is a zero byte, kTokenCount + 1 the long run.

QByteArray expand(const uint8_t *p, size_t n, bool tokens, bool longRuns)
{
    QByteArray out;
    for (size_t i = 0; i < n; ++i) {
        const int t = int(p[i]) - 0x80;
        if (!tokens || t < 0 || t > kTokenCount + 1)
            out.append(char(p[i]));
        else if (t < kTokenCount)
            out.append(kTokens[t]);
        else if (t == kTokenCount)
            out.append('\0');
        else if (longRuns)
            out.append(kLongRun);
        else
            out.append(char(p[i]));
    }
    return out;
}

struct Action
{
    enum Kind { Feed, Abort, Clear } kind;
    int at = 0, size = 0;
};

// A splitter written straight from the rules, one byte at a time: outside a sentence only "$"
// counts; inside, a zero byte drops the sentence, "*" ends it, and a byte past the limit drops it
// and is looked at again from outside. A QRFLE sentence's announced bytes follow raw. Each sentence
// goes to its own reader as "$", body, "*" in one piece, file bytes one by one.
class Reference
{
public:
    QList<GpsEvent> events;
    GpsReader reader;

    void feed(const char *data, int size)
    {
        for (int i = 0; i < size; ++i)
            byte(data[i]);
    }
    void abortFile()
    {
        m_fileLeft = 0;
        events << reader.abortFile();
    }
    void clear()
    {
        m_in = false;
        m_fileLeft = 0;
        events << reader.clear();
    }

private:
    void byte(char c)
    {
        if (m_fileLeft > 0) {
            --m_fileLeft;
            events << reader.feed(&c, 1);
            return;
        }
        if (m_in) {
            if (c == '\0') {
                m_in = false;
                return;
            }
            if (c == '*') {
                m_in = false;
                if (!m_body.isEmpty())
                    sentence();
                return;
            }
            if (m_body.size() < NmeaFramer::kMaxSentenceBytes) {
                m_body.append(c);
                return;
            }
            m_in = false; // too long; this byte is looked at again below
        }
        if (c == '$') {
            m_in = true;
            m_body.clear();
        }
    }

    void sentence()
    {
        events << reader.feed("$" + m_body + "*");
        const QStringList f = bytes_to_text(m_body).split(QLatin1Char(','));
        if (f.size() >= 3 && f[0] == QLatin1String("QRFLE")) {
            bool ok = false;
            const qint64 n = f[1].toLongLong(&ok);
            m_fileLeft = ok && n > 0 ? n : 0;
        }
    }

    bool m_in = false;
    QByteArray m_body;
    qint64 m_fileLeft = 0;
};

const QRegularExpression &pageNumber()
{
    // Numbers the page reads: no leading zeros, seven decimals.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)\\.[0-9]{7}$"));
    return number;
}

// A position as a map move: the numbers the page reads, in range.
void checkMove(const QString &lonText, const QString &latText)
{
    static const QRegularExpression move(QStringLiteral("^fixed_position\\([-0-9.]+,[-0-9.]+\\);$"));
    const QString lon = gpsMapNumber(lonText), lat = gpsMapNumber(latText);
    FUZZ_CHECK(pageNumber().match(lon).hasMatch());
    FUZZ_CHECK(pageNumber().match(lat).hasMatch());
    FUZZ_CHECK(std::fabs(lat.toDouble()) < 100 && std::fabs(lon.toDouble()) < 1000);
    FUZZ_CHECK(move.match(MapScript::moveTo(lonText, latText)).hasMatch());
}

void checkFact(const GpsFact &e, const GpsLabelTexts &labels)
{
    switch (e.kind) {
    case GpsFact::Position:
        checkMove(e.lonText, e.latText);
        FUZZ_CHECK(std::isfinite(e.fix.latitude) && std::fabs(e.fix.latitude) < 100);
        FUZZ_CHECK(std::isfinite(e.fix.longitude) && std::fabs(e.fix.longitude) < 1000);
        // The full-precision value and the page's truncated text are the same position.
        FUZZ_CHECK(std::fabs(e.fix.latitude - e.latText.toDouble()) < 1e-6);
        FUZZ_CHECK(std::fabs(e.fix.longitude - e.lonText.toDouble()) < 1e-6);
        FUZZ_CHECK(!labels.isEmpty());
        break;
    case GpsFact::Time:
    case GpsFact::Speed:
    case GpsFact::Altitude:
    case GpsFact::FixMode:
    case GpsFact::InView:
        FUZZ_CHECK(!labels.isEmpty());
        break;
    case GpsFact::FixAltitude:
        FUZZ_CHECK(e.fix.altitude && std::isfinite(*e.fix.altitude));
        FUZZ_CHECK(labels.isEmpty());
        break;
    case GpsFact::Satellites:
        FUZZ_CHECK(e.talker.size() == 2 && e.signal.size() <= 1 && e.satellites.size() <= 64);
        for (const GpsSatellite &s : e.satellites)
            FUZZ_CHECK(s.prn >= 0 && s.elevation <= 90 && s.azimuth <= 359 && s.snr <= 99);
        FUZZ_CHECK(labels.isEmpty());
        break;
    }
}

void checkRequest(const DeviceRequest &e)
{
    switch (e.kind) {
    case DeviceRequest::MoveMapRepeated:
    case DeviceRequest::Snapshot:
        checkMove(e.lonText, e.latText);
        if (e.kind == DeviceRequest::Snapshot)
            FUZZ_CHECK(e.width >= 1 && e.width <= DeviceProtocol::kMaxSnapSide && e.height >= 1 &&
                       e.height <= DeviceProtocol::kMaxSnapSide);
        break;
    case DeviceRequest::SetZoom:
        FUZZ_CHECK(e.zoom >= 3 && e.zoom <= 19);
        FUZZ_CHECK(MapScript::setZoom(e.zoom) == QStringLiteral("my_setzoom(%1);").arg(e.zoom));
        break;
    case DeviceRequest::SetMapType:
        FUZZ_CHECK(MapScript::setMapType(e.mapType).startsWith(QLatin1String("my_setMapType(BMAP_")));
        break;
    case DeviceRequest::FileStarted:
    case DeviceRequest::FileComplete:
    case DeviceRequest::FileAborted:
        // Only a plain, visible name in the working directory.
        FUZZ_CHECK(!e.fileName.isEmpty() && !e.fileName.startsWith(QLatin1Char('.')));
        FUZZ_CHECK(!e.fileName.contains(QLatin1Char('/')) && !e.fileName.contains(QLatin1Char('\\')));
        FUZZ_CHECK(e.fileSize >= 0 && e.fileSize <= DeviceProtocol::kMaxFileBytes);
        if (e.kind == DeviceRequest::FileComplete)
            FUZZ_CHECK(e.data.size() == e.fileSize);
        if (e.kind == DeviceRequest::FileAborted)
            FUZZ_CHECK(e.received < e.fileSize);
        break;
    case DeviceRequest::FileRefused:
        break;
    case DeviceRequest::SizeRefused:
        FUZZ_CHECK(e.askedWidth > DeviceProtocol::kMaxSnapSide ||
                   e.askedHeight > DeviceProtocol::kMaxSnapSide);
        break;
    }
}

void checkSame(const GpsReader &a, const GpsReader &b)
{
    FUZZ_CHECK(a.buffered() == b.buffered());
    FUZZ_CHECK(a.collectingFile() == b.collectingFile());
    FUZZ_CHECK(a.fileReceived() == b.fileReceived());
    const NmeaDecoder &da = a.decoder(), &db = b.decoder();
    FUZZ_CHECK(da.hasPosition() == db.hasPosition());
    FUZZ_CHECK(da.latitudeText() == db.latitudeText() && da.longitudeText() == db.longitudeText());
    FUZZ_CHECK(da.utcDate() == db.utcDate() && da.utcTime() == db.utcTime());
    const DeviceProtocol &pa = a.device(), &pb = b.device();
    FUZZ_CHECK(pa.imageFormat() == pb.imageFormat());
    FUZZ_CHECK(pa.snapWidth() == pb.snapWidth() && pa.snapHeight() == pb.snapHeight());
}

// The label texts a list of events gives, in order; all gets every text given so far.
QList<GpsLabelTexts> present(const QList<GpsEvent> &events, GpsLabelTexts *all)
{
    GpsPresenter presenter;
    QList<GpsLabelTexts> out;
    for (const GpsEvent &e : events) {
        const auto *fact = std::get_if<GpsFact>(&e);
        out << (fact ? presenter.present(*fact) : GpsLabelTexts());
    }
    *all = presenter.labels();
    return out;
}

// The decimal-degree text against the value it stands for.
void checkCoordText(const QByteArray &field)
{
    const QString f = QString::fromLatin1(field);
    const QString t = gps_coord_text(f);
    if (t.isEmpty())
        return;
    const int dot = f.indexOf(QLatin1Char('.'));
    const int deg = dot == 4 ? 2 : 3;
    FUZZ_CHECK(t.size() == deg + 8 && t.left(deg) == f.left(deg) && t.at(deg) == QLatin1Char('.'));
    const double minutes = f.mid(deg, dot < 0 ? -1 : 2 + qMin(6, f.size() - dot)).toDouble();
    FUZZ_CHECK(minutes < 60);
    const double shown = t.mid(deg).toDouble();
    // Truncated twice (five decimals of minutes, seven of degrees): never above, at most just under.
    FUZZ_CHECK(shown <= minutes / 60 + 1e-12);
    FUZZ_CHECK(shown > minutes / 60 - 2.2e-7);
    const QString map = gpsMapNumber(t);
    FUZZ_CHECK(map.toDouble() == t.toDouble() &&
               (map.size() < 2 || map.at(0) != QLatin1Char('0') || map.at(1) == QLatin1Char('.')));
}

// Time allowed to set one text and lay it out, and to draw all labels once. A plain text of the
// sentence limit takes a few milliseconds; rich text of nested tables took seconds, or ended the
// program.
constexpr qint64 kMaxSetMs = 1000;
constexpr qint64 kMaxDrawMs = 2000;

// The tab's labels, one per label text, set up as the tab does it.
struct Labels
{
    std::unique_ptr<QApplication> app;
    std::array<std::unique_ptr<QLabel>, kGpsLabelCount> labels;
    qint64 longestSetMs = 0, longestDrawMs = 0;
};

Labels *&labelsSlot()
{
    static Labels *l = nullptr;
    return l;
}

// The log of a run shows the longest times seen: each new longest is printed.
void noteLongest(qint64 ms, qint64 *longest, const char *what)
{
    if (ms <= *longest)
        return;
    *longest = ms;
    std::fprintf(stderr, "labels: longest %s so far %lld ms\n", what, static_cast<long long>(ms));
}

void showLabels(const QList<GpsLabelTexts> &texts)
{
    Labels &l = *labelsSlot();
    bool changed = false;
    for (const GpsLabelTexts &t : texts) {
        for (size_t i = 0; i < l.labels.size(); ++i) {
            const auto &text = t[GpsLabel(i)];
            if (!text)
                continue;
            QLabel &label = *l.labels[i];
            QElapsedTimer clock;
            clock.start();
            label.setText(*text);
            label.sizeHint();
            const qint64 ms = clock.elapsed();
            noteLongest(ms, &l.longestSetMs, "setting and layout of a text");
            FUZZ_CHECK(ms < kMaxSetMs);
            FUZZ_CHECK(label.textFormat() == Qt::PlainText);
            FUZZ_CHECK(label.text() == *text);
            changed = true;
        }
    }
    if (!changed)
        return;
    // What the window shows after the chunk: every label drawn once.
    QImage canvas(240, 20, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    clock.start();
    for (const auto &label : l.labels)
        label->render(&canvas);
    const qint64 ms = clock.elapsed();
    noteLongest(ms, &l.longestDrawMs, "drawing of all labels");
    FUZZ_CHECK(ms < kMaxDrawMs);
}

} // namespace

// Fontconfig keeps blocks until exit (tests/lsan.supp names it for the tests).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Labels need an application; no display is needed to lay them out and draw them into a picture.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto *l = new Labels;
    l->app = std::make_unique<QApplication>(*argc, *argv);
    for (auto &label : l->labels) {
        label = std::make_unique<QLabel>();
        label->resize(240, 20);
        ForeignText::prepareLabel(label.get());
    }
    labelsSlot() = l;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    const uint8_t flags = in.byte();
    size_t pieceCount = 0;
    const uint8_t *pieces = in.takeBack(in.byte() % 32, &pieceCount);
    size_t rawSize = 0;
    const uint8_t *raw = in.take(in.remaining(), &rawSize);
    const QByteArray stream = expand(raw, rawSize, flags & 1, (flags & 6) == 6);
    const int n = stream.size();

    if (rawSize <= 16)
        checkCoordText(QByteArray(reinterpret_cast<const char *>(raw), int(rawSize)));
    const QByteArray reply = mapImageReply(stream.left(300));
    FUZZ_CHECK(reply.size() == qMin(n, 300) + 9 && uchar(reply[3]) == uchar(qMin(n, 300)) &&
               reply.endsWith("\xFD\x02"));

    // The cuts, stalls and restarts, from the piece sizes.
    std::vector<Action> actions;
    int pos = 0;
    for (size_t step = 0; pos < n; ++step) {
        int len = n - pos;
        // Without piece sizes, or once they have been used for long enough, the rest at once.
        if (pieceCount > 0 && step < size_t(qMin(2 * n + 64, 4096))) {
            const uint8_t p = pieces[step % pieceCount];
            if (p == 0xFF || p == 0xFE) {
                actions.push_back({p == 0xFF ? Action::Abort : Action::Clear});
                continue;
            }
            len = qMin(p >= 0xC0 ? 0 : (p < 0x80 ? p % 64 : (p - 0x80) * 700), n - pos);
        }
        actions.push_back({Action::Feed, pos, len});
        pos += len;
    }

    GpsReader whole, cut, single;
    Reference reference;
    QList<GpsEvent> wholeEvents, cutEvents, singleEvents;
    const bool bytewise = n <= 20000;
    int run = 0, runSize = 0; // bytes of the stream not yet given to "whole"
    auto flushWhole = [&] {
        wholeEvents << whole.feed(stream.constData() + run, runSize);
        run += runSize;
        runSize = 0;
    };
    for (const Action &a : actions) {
        switch (a.kind) {
        case Action::Feed:
            cutEvents << cut.feed(stream.constData() + a.at, a.size);
            FUZZ_CHECK(cut.buffered() <= NmeaFramer::kMaxSentenceBytes + 1);
            runSize += a.size;
            if (bytewise)
                for (int i = 0; i < a.size; ++i)
                    singleEvents << single.feed(stream.constData() + a.at + i, 1);
            reference.feed(stream.constData() + a.at, a.size);
            break;
        case Action::Abort:
            flushWhole();
            wholeEvents << whole.abortFile();
            cutEvents << cut.abortFile();
            singleEvents << single.abortFile();
            reference.abortFile();
            FUZZ_CHECK(!cut.collectingFile());
            break;
        case Action::Clear:
            flushWhole();
            wholeEvents << whole.clear();
            cutEvents << cut.clear();
            singleEvents << single.clear();
            reference.clear();
            FUZZ_CHECK(cut.buffered() == 0 && !cut.collectingFile());
            break;
        }
    }
    flushWhole();

    FUZZ_CHECK(cutEvents == wholeEvents);
    checkSame(cut, whole);
    if (bytewise) {
        FUZZ_CHECK(singleEvents == wholeEvents);
        checkSame(single, whole);
    }
    FUZZ_CHECK(reference.events == wholeEvents);

    GpsLabelTexts all;
    const QList<GpsLabelTexts> texts = present(wholeEvents, &all);
    GpsLabelTexts shown;
    for (int i = 0; i < wholeEvents.size(); ++i) {
        if (const auto *fact = std::get_if<GpsFact>(&wholeEvents[i]))
            checkFact(*fact, texts[i]);
        else
            checkRequest(std::get<DeviceRequest>(wholeEvents[i]));
        shown.update(texts[i]);
    }
    FUZZ_CHECK(shown == all);
    GpsLabelTexts referenceAll;
    present(reference.events, &referenceAll);
    FUZZ_CHECK(referenceAll == all);
    showLabels(texts);
    return 0;
}
