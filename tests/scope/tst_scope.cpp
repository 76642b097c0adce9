// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carexport.h"
#include "tools/car/carscopepage.h"
#include "tools/car/scopehistory.h"
#include "tools/car/scopesamples.h"
#include "tools/car/scopeseries.h"
#include "tools/car/scopetrigger.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

namespace {

// Plain `==` never matches two NaNs, so they are counted equal here. Because `-0.0 == 0.0` also
// holds, callers that care about the sign of zero check `std::signbit` separately.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Spells a frame's raw bytes in arrival order. For example, "807fff00" read as int8 gives -128,
// 127, -1, 0, as the first row of sampleValues_data expects.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Channel count and sample type set through the page's own widgets, then captured as an open does.
void configure(CarScopePage &page, int channels, int type)
{
    // The spin box alone changes nothing: channelWidgetsFollowCapturedCount shows waveCount still
    // 8 after it. The values only count once captureSettings has run. The combo is searched by
    // item data, which equals the type code 0..7.
    page.findChild<QSpinBox *>("car_ware_num")->setValue(channels);
    QComboBox *types = page.findChild<QComboBox *>("car_ware_type");
    types->setCurrentIndex(types->findData(type));
    page.captureSettings();
    // Marks the port as open, which disables the count and type widgets. Before calling configure
    // again, a test must call setPortControls(false) first, as channelsAboveCountKeepTheirCurve
    // does.
    page.setPortControls(true);
}

void addInt8Frame(CarScopePage &page, std::initializer_list<int> values)
{
    // One byte per channel. The qint8 cast wraps anything outside -128..127, so frames in the
    // tests stay within that range on purpose.
    QByteArray payload;
    for (int v : values)
        payload.append(char(qint8(v)));
    // car_add_samples is given only a pointer, so the length is compared with frameLength first. A
    // failed QCOMPARE returns from this helper only; the calling test goes on.
    QCOMPARE(payload.size(), page.frameLength());
    page.car_add_samples(payload.constData());
}

void addDoubleFrame(CarScopePage &page, std::initializer_list<double> values)
{
    // Eight bytes per channel, copied from the host's own double representation.
    QByteArray payload;
    for (double v : values) {
        char b[8];
        std::memcpy(b, &v, 8); // little-endian host, as the frames are
        payload.append(b, 8);
    }
    QCOMPARE(payload.size(), page.frameLength());
    page.car_add_samples(payload.constData());
}

// A figure of the statistics table, its unit (after a space) left off.
double cellValue(QTableWidget *table, int row, int column)
{
    // A missing cell gives NaN. Any tolerance comparison against NaN is false, so an empty cell
    // fails the check instead of reading as zero.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().section(' ', 0, 0).toDouble() : std::nan("");
}

QwtInterval range(const CarScopePage &page, int axis)
{
    // Reads the bounds the plot currently uses for that axis, as a QwtInterval that QCOMPARE can
    // hold against the expected one.
    const QwtScaleDiv &d = page.plot()->axisScaleDiv(axis);
    return QwtInterval(d.lowerBound(), d.upperBound());
}

void clickButton(CarScopePage &page, const char *name)
{
    // A wrong object name fails the check here instead of crashing on a null pointer. The mouse
    // click goes through the same signal path a user's click would.
    QPushButton *b = page.findChild<QPushButton *>(name);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Per pixel column (the mapped x rounded, halves up): first, last, lowest and highest finite value.
struct Column
{
    // min and max mean something only while hasFinite is true.
    double first = 0, last = 0, min = 0, max = 0;
    bool hasFinite = false;
    // first and last take every value, NaN and infinities included, while min and max take finite
    // values only. Example: add(NaN, true), add(3, false), add(-inf, false) leaves first NaN, last
    // -inf, min = max = 3.
    void add(double v, bool isFirst)
    {
        if (isFirst)
            first = v;
        last = v;
        if (std::isfinite(v)) {
            if (!hasFinite || v < min)
                min = v;
            if (!hasFinite || v > max)
                max = v;
            hasFinite = true;
        }
    }
};

} // namespace

// Each private slot is one QtTest case. A slot named with _data fills the rows that QFETCH reads
// in the slot of the same name.
class TestScope : public QObject
{
    Q_OBJECT
private slots:
    void sampleValues_data();
    void sampleValues();
    void channelWidgetsFollowCapturedCount();
    void hidingChannelEmptiesItsCurveAndShowingRestoresAll();
    void channelsAboveCountKeepTheirCurve();
    void axisButtons_data();
    void axisButtons();
    void autoTrackJumpsBySpan();
    void clearRestartsAtZeroAndKeepsAxes();
    void extremesMatchBruteForce();
    void boundDropsOldestChunkAndKeepsIndices();
    void reducedPointsMatchFullData_data();
    void reducedPointsMatchFullData();
    void paintsAsAllPointsWould_data();
    void paintsAsAllPointsWould();
    void longHistoryIsDrawn();
    void nonFiniteValuesLeaveScaleAndDrawingIntact();
    void sampleText_data();
    void sampleText();
    void csvLeavesGapsAndStopsWhenValuesGo();
    void statisticsOfTheShownSpan();
    void statisticsFollowThePlotAtMostTenTimesASecond();
    void singleShotTriggerCapturesAStep();
    void spectrumShowsThePeakOfASine();
    void xyOfSineAndCosineIsACircle();
};

void TestScope::sampleValues_data()
{
    // type is the sample-type code in combo order, from 0 = int8_t to 7 = double. payload holds
    // one frame, and expected holds one value per channel, so the channel count is
    // expected.size().
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVector<double>>("expected");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    QTest::newRow("int8") << 0 << bytes("807fff00") << QVector<double>{-128, 127, -1, 0};
    QTest::newRow("uint8") << 1 << bytes("ff0080") << QVector<double>{255, 0, 128};
    // Eight int16 channels, the largest count, give a 16-byte frame. The last field, cast through
    // qint16(0xabcd), must come out negative.
    QTest::newRow("int16 8 channels") << 2 << bytes("ff7f0080ffff0100341200000000cdab")
                                      << QVector<double>{32767, -32768, -1, 1, 0x1234, 0, 0, qint16(0xabcd)};
    QTest::newRow("uint16") << 3 << bytes("ffff3412") << QVector<double>{65535, 0x1234};
    QTest::newRow("int32") << 4 << bytes("ffffff7f00000080feffffff")
                           << QVector<double>{2147483647.0, -2147483648.0, -2};
    QTest::newRow("uint32") << 5 << bytes("ffffffff78563412") << QVector<double>{4294967295.0, 0x12345678};
    // The float row covers the smallest subnormal (2^-149), a NaN and both infinities, all of
    // which must survive widening to double.
    QTest::newRow("float") << 6 << bytes("0000803fdb0f49c0010000000000c07f0000807f000080ff")
                           << QVector<double>{1.0, -3.1415927410125732421875, std::ldexp(1.0, -149), nan, inf,
                                              -inf};
    // The double row ends with negative zero. sampleValues checks its sign bit, since a plain
    // comparison with +0 would pass anyway.
    QTest::newRow("double") << 7
                            << bytes("555555555555d53f"
                                     "000000000000f87f"
                                     "000000000000f0ff"
                                     "ffffffffffffef7f"
                                     "0000000000000080")
                            << QVector<double>{1.0 / 3.0, nan, -inf, std::numeric_limits<double>::max(),
                                               -0.0};
}

void TestScope::sampleValues()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QVector<double>, expected);

    CarScopePage page;
    configure(page, expected.size(), type);
    // frameLength must equal channels × sampleSize(type). For example, int16 with 8 channels is 8
    // × 2 = 16 bytes, the size of the payload.
    QCOMPARE(page.frameLength(), payload.size());
    QCOMPARE(page.frameLength(), expected.size() * CarScopePage::sampleSize(type));
    // The same frame goes in twice, so each curve should hold two points at x 0 and 1. This shows
    // that x is the running sample index.
    page.car_add_samples(payload.constData());
    page.car_add_samples(payload.constData());

    for (int i = 0; i < expected.size(); ++i) {
        QwtPlotCurve *c = page.curve(i);
        QCOMPARE(int(c->dataSize()), 2);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(c->sample(size_t(k)).x(), double(k));
            const double got = c->sample(size_t(k)).y();
            // sameValue accepts NaN for NaN; the signbit test adds the sign of zero and of
            // infinities.
            QVERIFY2(sameValue(got, expected[i]) && std::signbit(got) == std::signbit(expected[i]),
                     qPrintable(QString("channel %1: %2").arg(i + 1).arg(got, 0, 'g', 17)));
        }
    }
    // Channels above the captured count must receive nothing.
    for (int i = expected.size(); i < 8; ++i)
        QCOMPARE(int(page.curve(i)->dataSize()), 0);
}

void TestScope::channelWidgetsFollowCapturedCount()
{
    CarScopePage page;
    QComboBox *types = page.findChild<QComboBox *>("car_ware_type");
    // The item data must equal the position, because configure looks types up by data and the
    // tests pass raw codes.
    QCOMPARE(types->count(), 8);
    const char *names[] = {"int8_t",  "uint8_t",  "int16_t", "uint16_t",
                           "int32_t", "uint32_t", "float",   "double"};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(types->itemText(i), QString(names[i]));
        QCOMPARE(types->itemData(i).toInt(), i);
    }
    // Defaults before any capture: 8 int8 channels, so a frame is 8 bytes.
    QCOMPARE(page.waveCount(), 8);
    QCOMPARE(page.frameLength(), 8);

    page.findChild<QSpinBox *>("car_ware_num")->setValue(3);
    QCOMPARE(page.waveCount(), 8); // nothing changes before the port opens
    configure(page, 3, 6);
    // Three float channels take 3 × 4 = 12 bytes.
    QCOMPARE(page.frameLength(), 12);
    QVERIFY(!page.findChild<QSpinBox *>("car_ware_num")->isEnabled());
    QVERIFY(!types->isEnabled());
    // Only the first three checkboxes and swatches are shown. All eight swatches keep their
    // default text whether shown or not.
    for (int n = 1; n <= 8; ++n) {
        const bool shown = n <= 3;
        QCOMPARE(!page.findChild<QCheckBox *>(QString("car_wave%1_chk").arg(n))->isHidden(), shown);
        QLineEdit *swatch = page.findChild<QLineEdit *>(QString("car_wave%1").arg(n));
        QCOMPARE(!swatch->isHidden(), shown);
        QCOMPARE(swatch->text(), QString("波形%1").arg(n));
    }
    page.setPortControls(false);
    QVERIFY(page.findChild<QSpinBox *>("car_ware_num")->isEnabled());
    QVERIFY(types->isEnabled());
}

void TestScope::hidingChannelEmptiesItsCurveAndShowingRestoresAll()
{
    CarScopePage page;
    page.show();
    configure(page, 4, 0);
    for (int k = 0; k < 10; ++k)
        addInt8Frame(page, {k, 2 * k, 3 * k, -k});

    QCheckBox *third = page.findChild<QCheckBox *>("car_wave3_chk");
    // Hiding channel 3 empties its curve, so it has no data and no valid bounding rect. The other
    // channels keep theirs.
    third->click();
    QCOMPARE(int(page.curve(2)->dataSize()), 0);
    QCOMPARE(page.curve(2)->boundingRect().isValid(), false);
    QCOMPARE(int(page.curve(1)->dataSize()), 10);

    // Frames that arrive while the channel is hidden are still recorded: showing it again brings
    // back all 25 points, each at x = k with value 3k.
    for (int k = 10; k < 25; ++k)
        addInt8Frame(page, {k, 2 * k, 3 * k, -k});
    QCOMPARE(int(page.curve(2)->dataSize()), 0);
    QCOMPARE(int(page.curve(3)->dataSize()), 25);

    third->click();
    QCOMPARE(int(page.curve(2)->dataSize()), 25);
    for (int k = 0; k < 25; ++k)
        QCOMPARE(page.curve(2)->sample(size_t(k)), QPointF(k, 3 * k));
}

void TestScope::channelsAboveCountKeepTheirCurve()
{
    CarScopePage page;
    configure(page, 3, 0);
    // Five frames with three channels, then seven with two. Channel 1 ends with 5 + 7 = 12 points,
    // while channel 3 keeps its 5, the last at (4, 3).
    for (int k = 0; k < 5; ++k)
        addInt8Frame(page, {1, 2, 3});
    page.setPortControls(false);
    configure(page, 2, 0);
    for (int k = 0; k < 7; ++k)
        addInt8Frame(page, {4, 5});
    QCOMPARE(int(page.curve(0)->dataSize()), 12);
    QCOMPARE(int(page.curve(2)->dataSize()), 5);
    QCOMPARE(page.curve(2)->sample(4), QPointF(4, 3));

    // Raised again: the third channel goes on from its own count, drawn at x = its k.
    page.setPortControls(false);
    configure(page, 3, 0);
    addInt8Frame(page, {0, 0, 9});
    // sampleCount counts frames, 5 + 7 + 1 = 13. Channel 3's new point goes at its own index 5,
    // not at 12.
    QCOMPARE(page.sampleCount(), qint64(13));
    QCOMPARE(int(page.curve(2)->dataSize()), 6);
    QCOMPARE(page.curve(2)->sample(5), QPointF(5, 9));
}

void TestScope::axisButtons_data()
{
    // before is set on the axis; after is what the button must leave on it.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QwtInterval>("before");
    QTest::addColumn<QwtInterval>("after");
    // From (-5, 15), of width 20, zooming in halves the width and zooming out doubles it, keeping
    // the lower bound. "To zero" moves the lower bound to 0 and keeps the width, so (40, 50)
    // becomes (0, 10). The x rows keep the left edge in the same way.
    QTest::newRow("y zoom in") << "car_y_zoomin" << int(QwtPlot::yLeft) << QwtInterval(-5, 15)
                               << QwtInterval(-5, 5);
    QTest::newRow("y zoom out") << "car_y_zoomout" << int(QwtPlot::yLeft) << QwtInterval(-5, 15)
                                << QwtInterval(-5, 35);
    QTest::newRow("y to zero") << "car_y_tozero" << int(QwtPlot::yLeft) << QwtInterval(-5, 15)
                               << QwtInterval(0, 20);
    QTest::newRow("y to zero from above")
        << "car_y_tozero" << int(QwtPlot::yLeft) << QwtInterval(40, 50) << QwtInterval(0, 10);
    QTest::newRow("x zoom in") << "car_x_zoomin" << int(QwtPlot::xBottom) << QwtInterval(0, 100)
                               << QwtInterval(0, 50);
    QTest::newRow("x zoom out") << "car_x_zoomout" << int(QwtPlot::xBottom) << QwtInterval(0, 100)
                                << QwtInterval(0, 200);
    QTest::newRow("x zoom out shifted")
        << "car_x_zoomout" << int(QwtPlot::xBottom) << QwtInterval(101, 201) << QwtInterval(101, 301);
}

void TestScope::axisButtons()
{
    QFETCH(QString, button);
    QFETCH(int, axis);
    QFETCH(QwtInterval, before);
    QFETCH(QwtInterval, after);

    CarScopePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    configure(page, 1, 0);
    // Thirty frames of values 0..6 give the plot something to scale. The test then overrides the
    // chosen axis.
    for (int k = 0; k < 30; ++k)
        addInt8Frame(page, {k % 7});
    page.plot()->setAxisScale(axis, before.minValue(), before.maxValue());
    // The axis not under test must be left exactly as it was by the click.
    const int other = axis == QwtPlot::yLeft ? QwtPlot::xBottom : QwtPlot::yLeft;
    const QwtInterval otherBefore = range(page, other);

    clickButton(page, button.toLatin1().constData());
    QCOMPARE(range(page, axis), after);
    QCOMPARE(range(page, other), otherBefore);
}

void TestScope::autoTrackJumpsBySpan()
{
    CarScopePage page;
    page.show();
    configure(page, 1, 0);
    // Before any data, tracking shows 0..100.
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(0, 100));
    // Samples 0..100 still fit the view, the last one at x 100. Sample 101 falls past the right
    // edge, and the view moves so that it starts at that index and keeps its width of 100.
    for (int k = 0; k <= 100; ++k)
        addInt8Frame(page, {k});
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(0, 100));
    addInt8Frame(page, {101});
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(101, 201));

    // Without tracking the view stays where the user left it.
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    for (int k = 0; k < 150; ++k)
        addInt8Frame(page, {k});
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(101, 201));
}

void TestScope::clearRestartsAtZeroAndKeepsAxes()
{
    CarScopePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    configure(page, 8, 0);
    // Tracking is turned off so that the x range set below stays put. It is turned on again before
    // the clear.
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    page.findChild<QCheckBox *>("car_wave5_chk")->click(); // hidden channels are cleared too
    for (int k = 0; k < 350; ++k)
        addInt8Frame(page, {1, 2, 3, 4, 5, 6, 7, 8});
    page.plot()->setAxisScale(QwtPlot::xBottom, 300, 400);
    page.plot()->setAxisScale(QwtPlot::yLeft, -5, 15);
    page.findChild<QCheckBox *>("car_ware_autox")->click();

    // The clear empties every curve and resets sampleCount to 0, but leaves both axes as they
    // were. The short wait lets any queued replot run before the ranges are read.
    clickButton(page, "car_ware_clear");
    QCOMPARE(page.sampleCount(), qint64(0));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(int(page.curve(i)->dataSize()), 0);
    QTest::qWait(20);
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(300, 400));
    QCOMPARE(range(page, QwtPlot::yLeft), QwtInterval(-5, 15));

    // The first frame after the clear lands at x 0, and tracking brings the view back to 0..100.
    addInt8Frame(page, {9, 9, 9, 9, 9, 9, 9, 9});
    QCOMPARE(page.curve(0)->sample(0), QPointF(0, 9));
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(0, 100));
    // Showing channel 5 again yields just the one new point: what it held before the clear is
    // gone, even though it was hidden at the time.
    page.findChild<QCheckBox *>("car_wave5_chk")->click();
    QCOMPARE(int(page.curve(4)->dataSize()), 1);
}

void TestScope::extremesMatchBruteForce()
{
    QRandomGenerator rng(7);
    ScopeChannel ch;
    QVector<double> data;
    // Two whole chunks plus 12345 values, so that ranges cross chunk boundaries.
    const int n = int(2 * ScopeChannel::kChunkSize + 12345);
    for (int i = 0; i < n; ++i) {
        // Few distinct values, so ties are common; some NaN and infinities that must never win.
        double v = double(rng.bounded(50)) - 25;
        const int r = rng.bounded(1000);
        if (r == 0)
            v = std::numeric_limits<double>::quiet_NaN();
        else if (r == 1)
            v = std::numeric_limits<double>::infinity();
        else if (r == 2)
            v = -std::numeric_limits<double>::infinity();
        data.append(v);
        ch.append(v);
    }
    // The brute force takes the earliest index of a tie, because it only moves on a strict < or >.
    // extremes must report the same indices, not just the same values. The loop clamps the range
    // to 0..n-1, and -1 means no finite value was found.
    auto check = [&](qint64 a, qint64 b) {
        const ScopeChannel::Extremes e = ch.extremes(a, b);
        qint64 mi = -1, ma = -1;
        for (qint64 k = qMax<qint64>(a, 0); k <= qMin<qint64>(b, n - 1); ++k) {
            const double v = data[int(k)];
            if (!std::isfinite(v))
                continue;
            if (mi < 0 || v < data[int(mi)])
                mi = k;
            if (ma < 0 || v > data[int(ma)])
                ma = k;
        }
        QCOMPARE(e.minIndex, mi);
        QCOMPARE(e.maxIndex, ma);
        if (mi >= 0) {
            QCOMPARE(e.min, data[int(mi)]);
            QCOMPARE(e.max, data[int(ma)]);
        }
    };
    check(0, n - 1);
    // Bounds outside the held data must be clamped, not rejected.
    check(-10, n + 10);
    // A two-value range that straddles the first chunk boundary.
    check(ScopeChannel::kChunkSize - 1, ScopeChannel::kChunkSize);
    check(4096, 4096 + 65535);
    check(17, 17);
    for (int t = 0; t < 300; ++t) {
        const qint64 a = rng.bounded(n);
        // One try in three takes a short range of under 40 values; the others may run anywhere up
        // to the end.
        const qint64 len = t % 3 == 0 ? rng.bounded(40) : rng.bounded(n - int(a));
        check(a, a + len);
    }
    // A stretch of NaN only has no extremes.
    ScopeChannel nans;
    for (int i = 0; i < 40; ++i)
        nans.append(std::numeric_limits<double>::quiet_NaN());
    // With no finite value in range, the result is not valid instead of holding a NaN.
    QVERIFY(!nans.extremes(0, 39).valid());
}

void TestScope::boundDropsOldestChunkAndKeepsIndices()
{
    // Capacity is two chunks. Appending 3 chunks + 5 drops whole chunks from the front: the first
    // once 2C is exceeded, the second once 3C is, leaving firstIndex at 2C and C + 5 values held.
    ScopeChannel ch(2 * ScopeChannel::kChunkSize);
    QCOMPARE(ch.capacity(), 2 * ScopeChannel::kChunkSize);
    const qint64 n = 3 * ScopeChannel::kChunkSize + 5;
    for (qint64 k = 0; k < n; ++k) {
        ch.append(double(k % 1000) + 0.5);
        // The number of values held must never go above capacity, at any step.
        QVERIFY(ch.count() - ch.firstIndex() <= ch.capacity());
    }
    QCOMPARE(ch.count(), n);
    QCOMPARE(ch.firstIndex(), 2 * ScopeChannel::kChunkSize);
    // Indices stay absolute: value(k) still returns what was appended as the k-th value, even
    // after the front was dropped.
    for (qint64 k = ch.firstIndex(); k < n; k += 997)
        QCOMPARE(ch.value(k), double(k % 1000) + 0.5);
    QCOMPARE(ch.value(n - 1), double((n - 1) % 1000) + 0.5);
    // The range asked for starts at 0, below firstIndex. The minimum of 0.5 recurs at every
    // multiple of 1000, so one is found inside the held part.
    const ScopeChannel::Extremes e = ch.extremes(0, n);
    QCOMPARE(e.min, 0.5);
    QVERIFY(e.minIndex >= ch.firstIndex());

    // The page draws what is held at the indices it always had.
    ScopeSeriesData series(&ch);
    series.update(true);
    // The series holds only what the channel still holds, and its first x is firstIndex, not 0.
    QCOMPARE(qint64(series.size()), n - ch.firstIndex());
    QCOMPARE(series.sample(0).x(), double(ch.firstIndex()));
    QCOMPARE(series.boundingRect().left(), double(ch.firstIndex()));

    // A clear also resets firstIndex, so new values start again at index 0.
    ch.clear();
    QCOMPARE(ch.count(), qint64(0));
    QCOMPARE(ch.firstIndex(), qint64(0));
    ch.append(3);
    QCOMPARE(ch.value(0), 3.0);

    // After a clear the same indices carry new values: nothing drawn before may be reused.
    ScopeChannel small;
    // 100000 x units over 500 pixels gives many values per column.
    ScopeSeriesData view(&small);
    QwtScaleMap map;
    map.setScaleInterval(0, 100000);
    map.setPaintInterval(0, 500);
    for (int k = 0; k < 50000; ++k)
        small.append(1);
    view.update(true);
    QCOMPARE(view.visiblePoints(map).first().y(), 1.0);
    small.clear();
    for (int k = 0; k < 60000; ++k)
        small.append(2);
    view.update(true);
    // Every point must show the new value 2. A column kept from before the clear would still show
    // 1 at the same indices.
    for (const QPointF &p : view.visiblePoints(map))
        QCOMPARE(p.y(), 2.0);
}

void TestScope::reducedPointsMatchFullData_data()
{
    // count values go into a channel of the given capacity. s1..s2 is the x scale and p1..p2 the
    // pixel span; withNaN mixes in NaN and -inf.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<double>("s1");
    QTest::addColumn<double>("s2");
    QTest::addColumn<double>("p1");
    QTest::addColumn<double>("p2");
    QTest::addColumn<bool>("withNaN");
    const qint64 big = ScopeChannel::kDefaultCapacity;
    QTest::newRow("whole history, chunks crossed")
        << qint64(200000) << big << 0.0 << 200000.0 << 0.0 << 777.0 << false;
    QTest::newRow("fractional view") << qint64(200000) << big << 12345.5 << 98765.25 << 3.0 << 503.5 << false;
    QTest::newRow("view past the newest")
        << qint64(150000) << big << 100000.0 << 400000.0 << 0.0 << 640.0 << false;
    // A capacity below count pushes firstIndex above 0, so the left part of the view has no data.
    QTest::newRow("view before the oldest")
        << qint64(300000) << qint64(2 * 65536) << 0.0 << 300000.0 << 0.0 << 800.0 << false;
    // 3210 samples over 800 pixels is just over 4 per column, so reduction applies. The next row,
    // 1000 over 800, stays at or below 4 per column, so every value is returned as it is.
    QTest::newRow("just over four per column")
        << qint64(10000) << big << 1000.0 << 4210.0 << 0.0 << 800.0 << false;
    QTest::newRow("few per column, plain points")
        << qint64(10000) << big << 1000.0 << 2000.0 << 0.0 << 800.0 << false;
    QTest::newRow("NaN and infinities") << qint64(100000) << big << 0.0 << 100000.0 << 0.0 << 640.0 << true;
}

void TestScope::reducedPointsMatchFullData()
{
    QFETCH(qint64, count);
    QFETCH(qint64, capacity);
    QFETCH(double, s1);
    QFETCH(double, s2);
    QFETCH(double, p1);
    QFETCH(double, p2);
    QFETCH(bool, withNaN);

    // A fixed seed makes every run see the same data.
    QRandomGenerator rng(11);
    ScopeChannel ch(capacity);
    ScopeSeriesData series(&ch);
    QwtScaleMap map;
    map.setScaleInterval(s1, s2);
    map.setPaintInterval(p1, p2);
    QVector<double> data;
    // Built up in uneven steps with a draw after each, as frames arrive between replots: the kept
    // columns must end up the same as those drawn from scratch.
    for (qint64 k = 0; k < count; ++k) {
        double v = (rng.generateDouble() - 0.5) * 1000 + 100 * std::sin(double(k) / 5000);
        if (withNaN && rng.bounded(50) == 0)
            v = rng.bounded(2) ? std::numeric_limits<double>::quiet_NaN()
                               : -std::numeric_limits<double>::infinity();
        data.append(v);
        ch.append(v);
        // Draws at irregular points (every 9973rd value, halfway, and about one in 20000 at
        // random) exercise whatever the series keeps between calls.
        if (k % 9973 == 0 || k == count / 2 || rng.bounded(20000) == 0) {
            series.update(true);
            series.visiblePoints(map);
        }
    }
    series.update(true);
    const QVector<QPointF> points = series.visiblePoints(map);
    // A series built from nothing over the same data must return points at the same x positions.
    ScopeSeriesData fresh(&ch);
    fresh.update(true);
    QCOMPARE(fresh.visiblePoints(map).size(), points.size());
    for (int i = 0; i < points.size(); ++i)
        QVERIFY(points[i].x() == fresh.visiblePoints(map)[i].x());

    // Full data: every held value inside the view plus the nearest one beyond each edge.
    std::map<double, Column> expected;
    // a ends at the last index whose next one is not below s1, so one point at or before the left
    // edge is included. With s1 = 12345.5, a stops at 12345. b is found the same way at the right
    // edge.
    qint64 a = ch.firstIndex(), b = count - 1;
    while (a + 1 <= b && double(a + 1) < s1)
        ++a;
    while (b - 1 >= a && double(b - 1) > s2)
        --b;
    for (qint64 k = a; k <= b; ++k) {
        // Column of a value: its mapped pixel x rounded half up, as in the reduced points.
        const double col = std::floor(map.transform(double(k)) + 0.5);
        expected[col].add(data[int(k)], !expected.count(col));
    }

    std::map<double, Column> got;
    double lastX = -1;
    for (const QPointF &p : points) {
        QVERIFY(p.x() > lastX); // in order, each value once
        lastX = p.x();
        QCOMPARE(p.x(), std::floor(p.x()));
        // x must be a whole sample index and y the very value stored there: no averaging or
        // invented points.
        QVERIFY(sameValue(p.y(), data[int(p.x())])); // a real sample at its own x
        const double col = std::floor(map.transform(p.x()) + 0.5);
        got[col].add(p.y(), !got.count(col));
    }
    // Each column must agree with the full data in its first, last, lowest and highest values.
    QCOMPARE(got.size(), expected.size());
    for (const auto &e : expected) {
        QVERIFY(got.count(e.first));
        const Column &g = got[e.first];
        QVERIFY(sameValue(g.first, e.second.first));
        QVERIFY(sameValue(g.last, e.second.last));
        QCOMPARE(g.hasFinite, e.second.hasFinite);
        if (e.second.hasFinite) {
            QCOMPARE(g.min, e.second.min);
            QCOMPARE(g.max, e.second.max);
        }
    }
    const double width = std::fabs(p2 - p1);
    // With more than four samples per pixel, at most four points per column are allowed, over
    // width + 4 columns. Otherwise no reduction happens and every index from a to b is returned.
    if ((s2 - s1) > 4 * width)
        QVERIFY(points.size() <= 4 * (int(width) + 4));
    else
        QCOMPARE(points.size(), int(b - a + 1));
}

void TestScope::paintsAsAllPointsWould_data()
{
    // signal 0 is a noisy sine, 1 a noisy square wave, and 2 small noise with a 9000 spike every
    // 7919 samples. 30000 over 600 pixels is 50 per column; 300000 is 500.
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("count");
    QTest::newRow("noisy sine, 50 per column") << 0 << 30000;
    QTest::newRow("noisy sine, 500 per column") << 0 << 300000;
    QTest::newRow("noisy steps") << 1 << 100000;
    QTest::newRow("rare spikes") << 2 << 100000;
}

void TestScope::paintsAsAllPointsWould()
{
    // The reduced curve and a plain curve holding every point, painted antialiased into images of the
    // same size: in every pixel column the well-inked extent must agree, and hardly any pixel may
    // differ by more than half its intensity. (Hundreds of overlapping strokes near a column's extreme
    // add up their faint antialiased edges, so all points can darken the fringe past half intensity a
    // pixel or two further out than the four strokes of a reduced column.)
    QFETCH(int, signal);
    QFETCH(int, count);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 300);
    ScopeChannel ch;
    QVector<double> xs, ys;
    for (int k = 0; k < count; ++k) {
        double v = noise(rng);
        if (signal == 0)
            v += 8000 * std::sin(k / (count / 7.0));
        else if (signal == 1)
            v += (k / (count / 13)) % 2 ? 5000 : -3000;
        else
            v = k % 7919 == 0 ? 9000 : v / 10;
        ch.append(v);
        xs.append(k);
        ys.append(v);
    }
    auto *data = new ScopeSeriesData(&ch);
    data->update(true);
    ScopeCurve reduced(data);
    QwtPlotCurve plain;
    plain.setSamples(xs, ys);
    QwtScaleMap xMap, yMap;
    // The x scale runs a little past both ends so that the first and last samples are inside the
    // picture. The y paint interval runs from 400 to 0, so larger values go up.
    xMap.setScaleInterval(-0.003 * count, 1.01 * count);
    xMap.setPaintInterval(0, 600);
    yMap.setScaleInterval(-10000, 10000);
    yMap.setPaintInterval(400, 0);
    QImage images[2];
    QwtPlotCurve *curves[2] = {&reduced, &plain};
    for (int i = 0; i < 2; ++i) {
        // A one-pixel cosmetic pen, with Qwt's polygon clipping off for both curves.
        curves[i]->setPen(Qt::red, 0);
        curves[i]->setPaintAttribute(QwtPlotCurve::ClipPolygons, false);
        images[i] = QImage(600, 400, QImage::Format_RGB32);
        images[i].fill(Qt::white);
        QPainter p(&images[i]);
        p.setRenderHint(QPainter::Antialiasing, true);
        curves[i]->drawSeries(&p, xMap, yMap, QRectF(0, 0, 600, 400), 0, -1);
    }
    // At most four points for each of 600 columns plus four more.
    QVERIFY(data->visiblePoints(xMap).size() <= 4 * 604);

    // Away from the fringes, a pixel well inked in one picture must not be blank in the other.
    int inked = 0, worstExtent = 0, holes = 0;
    // The red pen leaves the green channel low on a white background, so green < 128 marks a
    // well-inked pixel. top and bottom are the column's extreme inked rows in each picture.
    for (int x = 0; x < 600; ++x) {
        int top[2] = {-1, -1}, bottom[2] = {-1, -1};
        for (int y = 0; y < 400; ++y) {
            for (int i = 0; i < 2; ++i)
                if (qGreen(images[i].pixel(x, y)) < 128) {
                    if (top[i] < 0)
                        top[i] = y;
                    bottom[i] = y;
                }
            // Counts every non-white pixel of the full curve, to be sure something was drawn at
            // all.
            inked += images[1].pixel(x, y) != qRgb(255, 255, 255);
        }
        // A column must be inked in both pictures or in neither.
        QCOMPARE(top[0] < 0, top[1] < 0);
        worstExtent = qMax(worstExtent, qMax(std::abs(top[0] - top[1]), std::abs(bottom[0] - bottom[1])));
        // Three pixels in from the full curve's extent, a hole is a pixel that is dark in one
        // picture and nearly white (green > 230) in the other.
        for (int y = top[1] + 3; y <= bottom[1] - 3; ++y) {
            const int g0 = qGreen(images[0].pixel(x, y)), g1 = qGreen(images[1].pixel(x, y));
            holes += (g0 < 128 && g1 > 230) || (g1 < 128 && g0 > 230);
        }
    }
    QVERIFY(inked > 600);
    QVERIFY2(worstExtent <= 2, qPrintable(QString::number(worstExtent)));
    QVERIFY2(holes == 0, qPrintable(QString::number(holes)));
}

void TestScope::longHistoryIsDrawn()
{
    // A long history in full view is drawn (through the reduced points) in the channel's colour, and
    // a hidden channel leaves no trace.
    CarScopePage page;
    page.resize(800, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    configure(page, 2, 0);
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    // 300000 frames, with channel 1 a slow sine of amplitude 100 and channel 2 a constant 50.
    for (int k = 0; k < 300000; ++k)
        addInt8Frame(page, {int(100 * std::sin(k / 3000.0)), 50});
    page.findChild<QCheckBox *>("car_wave2_chk")->click();
    page.plot()->setAxisScale(QwtPlot::xBottom, 0, 300000);
    page.plot()->setAxisScale(QwtPlot::yLeft, -120, 120);
    // flushReplot runs the pending replot at once, so the grab shows the new scale.
    page.flushReplot();
    const QImage image = page.plot()->canvas()->grab().toImage();
    int red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strongly red pixels count as channel 1's ink. Blue pixels count as a trace of the
            // hidden channel, so there must be none.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
            if (c.blue() > 200 && c.red() < 80)
                ++blue;
        }
    QVERIFY2(red > image.width() / 2, qPrintable(QString::number(red)));
    QCOMPARE(blue, 0);
}

void TestScope::nonFiniteValuesLeaveScaleAndDrawingIntact()
{
    // NaN and infinities reach the curve as they are, but they must not wreck the automatic Y scale
    // or the drawing of the finite values around them, with few or many values per column.
    CarScopePage page;
    page.resize(800, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    configure(page, 1, 7);
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 50000; ++k) {
        // k % 97 == 5 picks specials[k % 3]: k = 5 gives -inf, k = 102 gives NaN, and k = 490
        // gives +inf. The checks below read exactly these samples.
        const double v = k % 97 == 5 ? specials[k % 3] : 50 * std::sin(k / 40.0);
        page.car_add_samples(reinterpret_cast<const char *>(&v)); // little-endian host
    }
    QCOMPARE(int(page.curve(0)->dataSize()), 50000);
    QVERIFY(std::isnan(page.curve(0)->sample(102).y()));
    QCOMPARE(page.curve(0)->sample(490).y(), std::numeric_limits<double>::infinity());
    QCOMPARE(page.curve(0)->sample(5).y(), -std::numeric_limits<double>::infinity());
    // 200 samples across the canvas means few values per column; 50000 means many, through the
    // reduced points.
    for (double span : {200.0, 50000.0}) {
        page.plot()->setAxisScale(QwtPlot::xBottom, 0, span);
        page.flushReplot();
        const QwtInterval y = range(page, QwtPlot::yLeft);
        // The sine's amplitude is 50, so a finite automatic range within ±60 and at least 100 wide
        // shows the special values were left out of it.
        QVERIFY2(std::isfinite(y.minValue()) && std::isfinite(y.maxValue()) && y.minValue() >= -60 &&
                     y.maxValue() <= 60 && y.width() >= 100,
                 qPrintable(QString("%1 %2").arg(y.minValue()).arg(y.maxValue())));
        const QImage image = page.plot()->canvas()->grab().toImage();
        int red = 0;
        for (int yy = 0; yy < image.height(); ++yy)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, yy);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        QVERIFY2(red > image.width() / 2, qPrintable(QString::number(red)));
    }
}

void TestScope::sampleText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("int8") << -128.0 << 0 << "-128";
    QTest::newRow("int32 round million stays an integer") << 1000000.0 << 4 << "1000000";
    QTest::newRow("uint32 top") << 4294967295.0 << 5 << "4294967295";
    // Values of the current type print in their shortest form for that type. 0.1f prints as "0.1",
    // not as its double expansion, and 1e6 as float gives "1e+06" while int32 gives "1000000".
    QTest::newRow("float tenth") << double(0.1f) << 6 << "0.1";
    QTest::newRow("float million") << 1e6 << 6 << "1e+06";
    QTest::newRow("float 2^24") << 16777216.0 << 6 << "16777216";
    QTest::newRow("float smallest subnormal")
        << double(std::numeric_limits<float>::denorm_min()) << 6 << "1e-45";
    QTest::newRow("float max") << double(std::numeric_limits<float>::max()) << 6 << "3.4028235e+38";
    QTest::newRow("float negative zero") << -0.0 << 6 << "-0";
    QTest::newRow("float nan") << nan << 6 << "nan";
    QTest::newRow("float inf") << inf << 6 << "inf";
    QTest::newRow("double -inf") << -inf << 7 << "-inf";
    QTest::newRow("double tenth") << 0.1 << 7 << "0.1";
    QTest::newRow("double third") << 1.0 / 3.0 << 7 << "0.3333333333333333";
    QTest::newRow("double smallest subnormal") << 5e-324 << 7 << "5e-324";
    QTest::newRow("double 1e21") << 1e21 << 7 << "1e+21";
    // Values recorded under another type than the current one keep every bit.
    QTest::newRow("double value under float") << 0.1 << 6 << "0.1";
    // 2^24 + 1 cannot be held by a float, so it must print in full, not rounded to 16777216.
    QTest::newRow("2^24+1 under float") << 16777217.0 << 6 << "16777217";
    QTest::newRow("fraction under int16") << 2.5 << 2 << "2.5";
    QTest::newRow("negative zero under int32") << -0.0 << 4 << "-0";
    QTest::newRow("nan under uint8") << nan << 1 << "nan";
}

void TestScope::sampleText()
{
    QFETCH(double, value);
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(scope::sampleText(value, type), text);
}

void TestScope::csvLeavesGapsAndStopsWhenValuesGo()
{
    using Step = CarExport::ScopeCsvWriter::Step;
    // a holds 0, 10, 20, 30, 40 and b holds 0, -1, -2.
    ScopeChannel a, b;
    for (int k = 0; k < 5; ++k)
        a.append(10 * k);
    for (int k = 0; k < 3; ++k)
        b.append(-k);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CarExport::ScopeCsvWriter writer({&a, &b}, {"A", "B"}, 2, &out);
    // The line count is fixed at the start by the longer channel, 5.
    QCOMPARE(writer.lines(), qint64(5));
    // write(n) writes at most n lines and returns More while lines remain.
    QCOMPARE(writer.write(2), Step::More);
    QCOMPARE(writer.linesWritten(), qint64(2));
    a.append(99); // arrived after the export began: not part of it
    QCOMPARE(writer.write(100), Step::Done);
    // A header, then the sample index and one field per channel. Fields past a channel's end stay
    // empty, and the 99 appended later does not appear.
    QCOMPARE(out.data(), QByteArray("sample,A,B\n0,0,0\n1,10,-1\n2,20,-2\n3,30,\n4,40,\n"));

    // A clear in the middle: what is left is gone, the writer says so instead of inventing it.
    QBuffer cleared;
    cleared.open(QIODevice::WriteOnly);
    CarExport::ScopeCsvWriter interrupted({&a}, {"A"}, 2, &cleared);
    QCOMPARE(interrupted.write(1), Step::More);
    a.clear();
    a.append(1);
    QCOMPARE(interrupted.write(100), Step::DataLost);

    // The bound dropping values not yet written is the same loss; dropping written ones is not.
    ScopeChannel bounded(2 * ScopeChannel::kChunkSize);
    for (qint64 k = 0; k < 2 * ScopeChannel::kChunkSize; ++k)
        bounded.append(1);
    QBuffer dropped;
    dropped.open(QIODevice::WriteOnly);
    CarExport::ScopeCsvWriter overrun({&bounded}, {"A"}, 2, &dropped);
    // The first chunk, indices 0..C-1, is written before the bound drops it, so the next write can
    // go on.
    QCOMPARE(overrun.write(ScopeChannel::kChunkSize), Step::More);
    bounded.append(2); // drops indices 0 .. kChunkSize-1, all written
    QCOMPARE(overrun.write(10), Step::More);
    for (qint64 k = 0; k < ScopeChannel::kChunkSize; ++k)
        bounded.append(3); // drops the next chunk, of which 10 lines are written
    // The second chunk is dropped after only 10 of its lines were written, which is a loss.
    QCOMPARE(overrun.write(10), Step::DataLost);

    // A device that refuses bytes ends the export.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    // A buffer opened read-only refuses every write, so the export reports WriteFailed. The
    // ignored warning is Qt's own message about writing to it.
    CarExport::ScopeCsvWriter refused({&b}, {"B"}, 2, &readOnly);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QCOMPARE(refused.write(10), Step::WriteFailed);
}

void TestScope::statisticsOfTheShownSpan()
{
    CarScopePage page;
    page.resize(800, 600);
    page.show();
    configure(page, 3, scope::Double);
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    // Channel 3 is hidden, so it gets no row. Its 1e9 values would swamp every figure if it were
    // counted.
    page.findChild<QCheckBox *>("car_wave3_chk")->click(); // hidden: no row
    // A sine of period 20 around 1 with amplitude 2; a square wave of period 40 between -1 and 3.
    // The view shows the first 200 samples: 10 and 5 whole periods.
    for (int k = 0; k < 400; ++k)
        addDoubleFrame(page, {1 + 2 * std::sin(2 * M_PI * k / 20), k % 40 < 20 ? 3.0 : -1.0, 1e9});
    // 200 samples: whole periods of both waves, so mean and RMS come out exact.
    page.plot()->setAxisScale(QwtPlot::xBottom, 0, 199);
    page.flushReplot();

    auto *table = page.findChild<QTableWidget *>("car_scope_statsTable");
    QVERIFY(!table->isVisible());
    page.findChild<QToolButton *>("car_scope_measureToggle")->click();
    QVERIFY(table->isVisible());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->horizontalHeaderItem(6)->text(), QString("频率"));
    QCOMPARE(table->item(0, 0)->text(), QString("波形1"));
    QCOMPARE(table->item(1, 0)->text(), QString("波形2"));

    // Min, max, mean, RMS, peak-to-peak, frequency (cycles per sample), to the six digits shown.
    const double minimum = 1 - 2 * std::sin(2 * M_PI * 5 / 20);
    // The sine gives mean 1, RMS √(1 + 2²/2) = √3 and a minimum of 1 − 2 = −1. The square wave
    // spends half its time at 3 and half at −1, giving mean 1, RMS √((9 + 1)/2) = √5 and
    // peak-to-peak 4.
    const double expected[2][6] = {{minimum, 3, 1, std::sqrt(3.0), 3 - minimum, 1.0 / 20},
                                   {-1, 3, 1, std::sqrt(5.0), 4, 1.0 / 40}};
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < 6; ++c) {
            const double got = cellValue(table, row, c + 1);
            QVERIFY2(std::abs(got - expected[row][c]) <= 1e-5 * qMax(1.0, std::abs(expected[row][c])),
                     qPrintable(QString("row %1 column %2: %3").arg(row).arg(c + 1).arg(got)));
        }
    }

    // With a rate the axis is in seconds and the frequency in Hz.
    page.findChild<QDoubleSpinBox *>("car_scope_rateBox")->setValue(1000);
    // At 1000 samples per second, sample 100 is labelled 0.1 s. The frequencies become 1000/20 =
    // 50 Hz and 1000/40 = 25 Hz. QTRY_COMPARE waits for the throttled refresh.
    QCOMPARE(page.plot()->axisScaleDraw(QwtPlot::xBottom)->label(100).text(), QString("0.1"));
    QTRY_COMPARE(table->item(0, 6)->text(), QString("50 Hz"));
    QCOMPARE(table->item(1, 6)->text(), QString("25 Hz"));

    // A span of less than two periods has no frequency.
    page.plot()->setAxisScale(QwtPlot::xBottom, 0, 30);
    QTRY_COMPARE(table->item(0, 6)->text(), QString());
    QCOMPARE(cellValue(table, 1, 1), -1.0);
}

void TestScope::statisticsFollowThePlotAtMostTenTimesASecond()
{
    CarScopePage page;
    page.resize(800, 600);
    page.show();
    configure(page, 1, scope::Double);
    page.findChild<QToolButton *>("car_scope_measureToggle")->click();
    // Lets the refresh caused by showing the table happen before counting starts.
    QTest::qWait(150);
    int before = page.statisticsRefreshes();
    // Without a replot nothing is refreshed.
    QTest::qWait(250);
    QCOMPARE(page.statisticsRefreshes(), before);

    QElapsedTimer clock;
    clock.start();
    // Forty replots about 10 ms apart, over 400 ms or more. Refreshes must not exceed one per 100
    // ms elapsed, plus one.
    for (int k = 0; k < 40; ++k) {
        addDoubleFrame(page, {double(k)});
        page.flushReplot();
        QTest::qWait(10);
    }
    QTest::qWait(2 * 100);
    const int refreshes = page.statisticsRefreshes() - before;
    QVERIFY(refreshes >= 2);
    QVERIFY2(refreshes <= clock.elapsed() / 100 + 1, qPrintable(QString::number(refreshes)));
    // The last picture's figures are the ones shown.
    auto *table = page.findChild<QTableWidget *>("car_scope_statsTable");
    // Column 2 is the maximum. 39 is the last frame's value, so the figures come from the final
    // picture.
    QCOMPARE(table->item(0, 2)->text(), QString("39"));
}

void TestScope::singleShotTriggerCapturesAStep()
{
    CarScopePage page;
    page.show();
    configure(page, 2, scope::Double);
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(0, 100));
    // Index 1 makes channel 2 the trigger channel. Setting the mode to Single arms the trigger
    // straight away.
    page.findChild<QComboBox *>("car_scope_triggerChannelBox")->setCurrentIndex(1);
    page.findChild<QDoubleSpinBox *>("car_scope_triggerLevelBox")->setValue(5);
    page.findChild<QComboBox *>("car_scope_triggerModeBox")->setCurrentIndex(ScopeTrigger::Single);
    QCOMPARE(page.trigger().state(), ScopeTrigger::Armed);
    auto *pause = page.findChild<QPushButton *>("car_scope_pause");

    // Channel 2 steps up at 150 (channel 1 crosses the level early, but is not the trigger channel).
    const auto step = [&](int from, int to, int at) {
        for (int k = from; k < to; ++k)
            addDoubleFrame(page, {10.0, k < at ? 0.0 : 10.0});
    };
    step(0, 150, 150);
    QVERIFY(!pause->isChecked());
    step(150, 224, 150);
    // The capture puts the step a quarter of the width in: 150 − 25 gives 125..225. Up to index
    // 223 the window is not full, so there is no pause yet.
    QVERIFY(!pause->isChecked()); // the window is not full yet
    step(224, 300, 150);
    // The step a quarter of the width from the left; the page pauses, recording goes on.
    QVERIFY(pause->isChecked());
    QCOMPARE(page.trigger().state(), ScopeTrigger::Stopped);
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(125, 225));
    QCOMPARE(page.sampleCount(), qint64(300));
    // Frames keep being recorded while paused, but the captured view does not move.
    step(300, 400, 0);
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(125, 225));
    QCOMPARE(page.sampleCount(), qint64(400));

    // Resuming re-arms it: the next step (falling this time) is captured in the same way.
    page.findChild<QComboBox *>("car_scope_triggerEdgeBox")->setCurrentIndex(ScopeTrigger::Falling);
    // Unchecking pause re-arms the trigger. The falling step at 450 gives 425..525 in the same
    // way.
    pause->click();
    QVERIFY(!pause->isChecked());
    QCOMPARE(page.trigger().state(), ScopeTrigger::Armed);
    for (int k = 400; k < 600; ++k)
        addDoubleFrame(page, {0.0, k < 450 ? 10.0 : 0.0});
    QVERIFY(pause->isChecked());
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(425, 525));
}

void TestScope::spectrumShowsThePeakOfASine()
{
    CarScopePage page;
    page.resize(800, 600);
    page.show();
    configure(page, 2, scope::Double);
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    // 50 Hz of amplitude 2 on an offset, and a weaker 125 Hz on channel 2, at 1000 samples/s.
    for (int k = 0; k < 3000; ++k)
        addDoubleFrame(page,
                       {0.5 + 2 * std::sin(2 * M_PI * 50 * k / 1000), std::sin(2 * M_PI * 125 * k / 1000)});
    page.findChild<QDoubleSpinBox *>("car_scope_rateBox")->setValue(1000);
    // The view holds 1101 samples, enough for 1024. A 1024-point spectrum has 1024/2 + 1 = 513
    // bins, from 0 to 500 Hz at 1000 samples per second.
    page.plot()->setAxisScale(QwtPlot::xBottom, 100, 1200); // 1024 samples fit
    page.flushReplot();

    auto *fft = page.findChild<QPushButton *>("car_scope_fftButton");
    fft->click();
    QCOMPARE(page.view(), CarScopePage::View::Spectrum);
    QVERIFY(!page.curve(0)->isVisible());
    QCOMPARE(page.viewCurve(0)->dataSize(), size_t(513));
    QCOMPARE(page.viewCurve(1)->dataSize(), size_t(513));
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(0, 500));
    const QString peak = page.findChild<QLabel *>("car_scope_fftPeak")->text();
    const QRegularExpressionMatch m = QRegularExpression("([-0-9.e+]+) Hz，([-0-9.]+) dB").match(peak);
    QVERIFY2(m.hasMatch(), qPrintable(peak));
    QVERIFY2(std::abs(m.captured(1).toDouble() - 50) < 0.05, qPrintable(peak));
    // An amplitude of 2 is 20·log10(2), about 6.02 dB, and the peak must be within 0.05 dB and
    // 0.05 Hz of it.
    QVERIFY2(std::abs(m.captured(2).toDouble() - 20 * std::log10(2.0)) < 0.05, qPrintable(peak));

    // Back to the time view as it was.
    fft->click();
    QCOMPARE(page.view(), CarScopePage::View::Time);
    QVERIFY(page.curve(0)->isVisible());
    QCOMPARE(range(page, QwtPlot::xBottom), QwtInterval(100, 1200));
    QVERIFY(page.findChild<QLabel *>("car_scope_fftPeak")->text().isEmpty());
}

void TestScope::xyOfSineAndCosineIsACircle()
{
    CarScopePage page;
    page.resize(800, 600);
    page.show();
    configure(page, 3, scope::Double);
    page.findChild<QCheckBox *>("car_ware_autox")->click();
    // Channel 1 stays at 0; channels 2 and 3 are the cosine and sine of radius 3, with a period of
    // 100 samples.
    for (int k = 0; k < 400; ++k)
        addDoubleFrame(page, {0, 3 * std::cos(2 * M_PI * k / 100), 3 * std::sin(2 * M_PI * k / 100)});
    page.plot()->setAxisScale(QwtPlot::xBottom, 0, 199);
    page.findChild<QComboBox *>("car_scope_xChannelBox")->setCurrentIndex(1);
    page.findChild<QComboBox *>("car_scope_yChannelBox")->setCurrentIndex(2);
    page.findChild<QPushButton *>("car_scope_xyButton")->click();
    QCOMPARE(page.view(), CarScopePage::View::Xy);

    const QwtPlotCurve *xy = page.viewCurve(0);
    // The XY curve pairs only the samples in view, 0..199, so it has 200 points, each at distance
    // 3 from the origin.
    QCOMPARE(xy->dataSize(), size_t(200));
    for (size_t i = 0; i < xy->dataSize(); ++i) {
        const QPointF p = xy->sample(i);
        QVERIFY2(std::abs(std::hypot(p.x(), p.y()) - 3) < 1e-9, qPrintable(QString::number(i)));
    }
    // Both axes get the same range, so the circle stays round; its top is the radius, 3.
    QCOMPARE(range(page, QwtPlot::xBottom), range(page, QwtPlot::yLeft));
    QCOMPARE(range(page, QwtPlot::xBottom).maxValue(), 3.0);

    // The spectrum button takes over from XY; one view at a time.
    page.findChild<QPushButton *>("car_scope_fftButton")->click();
    QCOMPARE(page.view(), CarScopePage::View::Spectrum);
    QVERIFY(!page.findChild<QPushButton *>("car_scope_xyButton")->isChecked());
}

// QTEST_MAIN builds the application object that the widgets need and runs every slot. The moc
// include is required because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestScope)
#include "tst_scope.moc"
