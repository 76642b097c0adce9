// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carccd.h"
#include "tools/car/carimage.h"

#include <QtTest>

#include <vector>

namespace {

using Bytes = QVector<int>;

// Narrows each int of a table column to a byte for the pointer-based helpers; every table value
// lies within 0..255, so nothing wraps.
std::vector<uchar> bytes(const Bytes &v)
{
    return std::vector<uchar>(v.begin(), v.end());
}

// qRgb sets alpha to 255, so this compares equal to what pixel() returns for an opaque grey pixel.
QRgb grey(int g)
{
    return qRgb(g, g, g);
}

// The pixels of one image row.
QVector<QRgb> row(const QImage &img, int y)
{
    // Reading a whole row lets one QCOMPARE report every pixel of the row when it fails.
    QVector<QRgb> r;
    for (int x = 0; x < img.width(); ++x)
        r << img.pixel(x, y);
    return r;
}

} // namespace

// Each slot named X_data builds a table of named rows, and QtTest then runs X once per row, with
// QFETCH reading that row's columns; the plain slots run once.
class TestCarViews : public QObject
{
    Q_OBJECT
private slots:
    void binarised_data();
    void binarised();
    void greyStatistics_data();
    void greyStatistics();
    void rgb565_data();
    void rgb565();
    void scalingPicksNearestPixel();
    void gridRule_data();
    void gridRule();
    void gridLines();
    void gridWithOneRowOrColumn();
    void viewKeepsItsShape_data();
    void viewKeepsItsShape();

    // These slots cover the CCD line statistics, the sensor picture and the line history rather
    // than the image helpers above.
    void lineValues_data();
    void lineValues();
    void rows_data();
    void rows();
    void differenceSlider_data();
    void differenceSlider();
    void sensorPicture();
    void historyKeepsLastLines();
};

// Expected levels follow the bit order and polarity: 0x01 read high bit first puts its only set
// bit on the eighth pixel, and read low bit first on the first. 0x81 is symmetric, so both orders
// give the same row.
void TestCarViews::binarised_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<bool>("highBitFirst");
    QTest::addColumn<bool>("oneIsBlack");
    QTest::addColumn<Bytes>("levels");
    // Expanded pixels are either black (0) or white (255), with no levels between.
    const int B = 0, W = 255;
    QTest::newRow("0x01 high bit first") << 8 << Bytes{0x01} << true << true << Bytes{W, W, W, W, W, W, W, B};
    QTest::newRow("0x01 low bit first") << 8 << Bytes{0x01} << false << true << Bytes{B, W, W, W, W, W, W, W};
    QTest::newRow("0x01 zero is black") << 8 << Bytes{0x01} << true << false << Bytes{B, B, B, B, B, B, B, W};
    QTest::newRow("0x81 high first") << 8 << Bytes{0x81} << true << true << Bytes{B, W, W, W, W, W, W, B};
    QTest::newRow("0x81 low first") << 8 << Bytes{0x81} << false << true << Bytes{B, W, W, W, W, W, W, B};
    // Payload bytes are consumed in order, each filling eight pixels: 0xF0 gives four black then
    // four white, and 0x0F four white then four black.
    QTest::newRow("bytes in order") << 16 << Bytes{0xF0, 0x0F} << true << true
                                    << Bytes{B, B, B, B, W, W, W, W, W, W, W, W, B, B, B, B};
    // 3 x 3 pixels: one payload byte; the ninth pixel reads as a cleared bit.
    QTest::newRow("trailing pixel, 1 black")
        << 9 << Bytes{0xFF} << true << true << Bytes{B, B, B, B, B, B, B, B, W};
    QTest::newRow("trailing pixel, 0 black")
        << 9 << Bytes{0xFF} << true << false << Bytes{W, W, W, W, W, W, W, W, B};
    // The payload length rounds down: 7 pixels need no byte and 9 need one, and pixels past the
    // last whole byte read as cleared bits. With 1 as black they are therefore white.
    QTest::newRow("fewer than eight pixels") << 7 << Bytes{} << true << true << Bytes{W, W, W, W, W, W, W};
}

void TestCarViews::binarised()
{
    QFETCH(int, pixels);
    QFETCH(Bytes, payload);
    QFETCH(bool, highBitFirst);
    QFETCH(bool, oneIsBlack);
    QFETCH(Bytes, levels);
    // The image is given as pixels by 1, so the length checked is that of the pixel count alone.
    QCOMPARE(CarImage::payloadLength(CarImage::Binarised, pixels, 1), payload.size());
    const std::vector<uchar> in = bytes(payload);
    // Filling with 77 makes any pixel the expansion leaves unwritten show up as 77, a value it
    // never produces.
    std::vector<uchar> out(size_t(pixels), 77);
    CarImage::expandBinarised(in.data(), pixels, highBitFirst, oneIsBlack, out.data());
    QCOMPARE(Bytes(out.begin(), out.end()), levels);
}

void TestCarViews::greyStatistics_data()
{
    QTest::addColumn<Bytes>("pixels");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("mean");
    QTest::addColumn<int>("median");
    QTest::addColumn<Bytes>("binarised");
    // Pixels at or below T go black. Here 10 and 20 are black, and 30 and 40 are white. The mean
    // is 100 / 4 = 25, and for an even count the median is the upper middle value of 10 20 30 40.
    QTest::newRow("10 20 30 40") << Bytes{10, 20, 30, 40} << 20 << 25 << 30 << Bytes{0, 0, 255, 255};
    QTest::newRow("equal to T is black")
        << Bytes{128, 128, 128, 128} << 128 << 128 << 128 << Bytes{0, 0, 0, 0};
    // The mean is 5 / 3 = 1, with the fraction dropped.
    QTest::newRow("mean rounds down, odd count") << Bytes{1, 2, 2} << 1 << 1 << 2 << Bytes{0, 255, 255};
    // The mean is 421 / 5 = 84. Sorted, the values are 5 7 9 200 200, with median 9. With T = 8,
    // only 5 and 7 go black.
    QTest::newRow("unsorted with repeats")
        << Bytes{200, 5, 200, 7, 9} << 8 << 84 << 9 << Bytes{255, 0, 255, 0, 255};
    // The median is 255 because the upper middle of 0 and 255 is taken, and the mean is 255 / 2 =
    // 127.
    QTest::newRow("T 255 all black") << Bytes{255, 0} << 255 << 127 << 255 << Bytes{0, 0};
}

void TestCarViews::greyStatistics()
{
    QFETCH(Bytes, pixels);
    QFETCH(int, threshold);
    QFETCH(int, mean);
    QFETCH(int, median);
    QFETCH(Bytes, binarised);
    const std::vector<uchar> in = bytes(pixels);
    QCOMPARE(CarImage::mean(in.data(), int(in.size())), mean);
    // median takes a writable buffer and may reorder it, so it gets a copy. in keeps the original
    // order for threshold, which then writes over work.
    std::vector<uchar> work = in;
    QCOMPARE(CarImage::median(work.data(), int(work.size())), median);
    CarImage::threshold(in.data(), int(in.size()), threshold, work.data());
    QCOMPARE(Bytes(work.begin(), work.end()), binarised);
}

// Wire bytes are one RGB565 pixel. Little-endian 0x00 0xF8 is 0xF800, all five red bits. The
// expected values map a full field to 255 and the lowest red step (field value 1) to 8.
void TestCarViews::rgb565_data()
{
    QTest::addColumn<Bytes>("wire");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("red little-endian") << Bytes{0x00, 0xF8} << false << qRgb(255, 0, 0);
    QTest::newRow("red big-endian") << Bytes{0xF8, 0x00} << true << qRgb(255, 0, 0);
    QTest::newRow("green") << Bytes{0xE0, 0x07} << false << qRgb(0, 255, 0);
    QTest::newRow("blue big-endian") << Bytes{0x00, 0x1F} << true << qRgb(0, 0, 255);
    QTest::newRow("white") << Bytes{0xFF, 0xFF} << false << qRgb(255, 255, 255);
    QTest::newRow("lowest red step") << Bytes{0x00, 0x08} << false << qRgb(8, 0, 0);
}

void TestCarViews::rgb565()
{
    QFETCH(Bytes, wire);
    QFETCH(bool, bigEndian);
    QFETCH(QRgb, colour);
    std::vector<uchar> in = bytes(wire);
    // Big-endian rows are given in wire order and swapped in place, one byte pair, so the scaler
    // always reads little-endian pairs.
    if (bigEndian)
        CarImage::swapPairs(in.data(), 1, in.data());
    // A 1 x 1 source scaled to 3 x 2 must repeat its single colour in every output pixel.
    const QImage img = CarImage::scaleRgb565(in.data(), 1, 1, 3, 2);
    QCOMPARE(img.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        QCOMPARE(row(img, y), QVector<QRgb>(3, colour));
}

void TestCarViews::scalingPicksNearestPixel()
{
    // 2 x 2 grey to 5 x 3: column x shows source column floor(2x / 5), row y floor(2y / 3).
    const std::vector<uchar> src{10, 20, 30, 40};
    // Traced: column 2 reads floor(4 / 5) = 0 and shows 10, column 3 reads floor(6 / 5) = 1 and
    // shows 20, and row 2 reads floor(4 / 3) = 1, the bottom row.
    const QImage img = CarImage::scaleGrey(src.data(), 2, 2, 5, 3);
    QCOMPARE(img.size(), QSize(5, 3));
    const QVector<QRgb> top{grey(10), grey(10), grey(10), grey(20), grey(20)};
    const QVector<QRgb> bottom{grey(30), grey(30), grey(30), grey(40), grey(40)};
    QCOMPARE(row(img, 0), top);
    QCOMPARE(row(img, 1), top);
    QCOMPARE(row(img, 2), bottom);
}

// The grid is wanted only when the view is strictly more than three times the image both across
// and down. For example 200 is not over 240, while 300 > 240 and 200 > 180.
void TestCarViews::gridRule_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<bool>("grid");
    QTest::newRow("80x60 in 200x150") << QSize(80, 60) << QSize(200, 150) << false;
    QTest::newRow("80x60 in 300x200") << QSize(80, 60) << QSize(300, 200) << true;
    QTest::newRow("exactly three times wide") << QSize(80, 60) << QSize(240, 200) << false;
    QTest::newRow("exactly three times high") << QSize(80, 60) << QSize(300, 180) << false;
    QTest::newRow("just over three times") << QSize(80, 60) << QSize(241, 181) << true;
}

void TestCarViews::gridRule()
{
    QFETCH(QSize, image);
    QFETCH(QSize, view);
    QFETCH(bool, grid);
    QCOMPARE(CarImage::gridWanted(image.width(), image.height(), view.width(), view.height()), grid);
}

// Drawn sizes keep a 4:3 shape inside the room: 1100 x 450 is limited by its height, giving 450 *
// 4 / 3 = 600, and 500 x 900 by its width, giving 500 * 3 / 4 = 375.
void TestCarViews::viewKeepsItsShape_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("the smallest view") << QSize(320, 240) << QSize(320, 240);
    QTest::newRow("wider: as high as the room") << QSize(1100, 450) << QSize(600, 450);
    QTest::newRow("higher: as wide as the room") << QSize(500, 900) << QSize(500, 375);
    QTest::newRow("a few pixels wider") << QSize(330, 240) << QSize(320, 240);
    // An empty room yields an empty view.
    QTest::newRow("no room") << QSize(0, 0) << QSize(0, 0);
}

void TestCarViews::viewKeepsItsShape()
{
    QFETCH(QSize, room);
    QFETCH(QSize, drawn);
    QCOMPARE(CarImage::viewSize(room), drawn);
}

void TestCarViews::gridLines()
{
    // 80 x 60 white in 300 x 200: grey lines at floor(j * 300 / 80) and floor(i * 200 / 60), navy
    // lines through the centre at x = 150 and y = 100, columns drawn over rows.
    const std::vector<uchar> white(80 * 60, 255);
    QImage img = CarImage::scaleGrey(white.data(), 80, 60, 300, 200);
    // drawGrid is given the source size so its lines fall on source-pixel boundaries of the scaled
    // image.
    CarImage::drawGrid(img, 80, 60);
    const QRgb navy = qRgb(0, 0, 128), line = grey(128), bg = grey(255);
    QCOMPARE(img.pixel(150, 1), navy);
    QCOMPARE(img.pixel(1, 100), navy);
    QCOMPARE(img.pixel(3, 1), line);   // column 1: floor(300 / 80) = 3
    QCOMPARE(img.pixel(1, 3), line);   // row 1: floor(200 / 60) = 3
    QCOMPARE(img.pixel(3, 100), line); // grey column over the navy row
    QCOMPARE(img.pixel(150, 3), navy); // navy column over a grey row
    QCOMPARE(img.pixel(296, 1), line); // column 79: floor(79 * 300 / 80) = 296
    QCOMPARE(img.pixel(1, 196), line); // row 59: floor(59 * 200 / 60) = 196
    QCOMPARE(img.pixel(0, 0), bg);     // no line before the first pixel boundary
    QCOMPARE(img.pixel(2, 2), bg);
    QCOMPARE(img.pixel(299, 199), bg);
    // The centre column replaces column 40's own position (floor(40 * 300 / 80) = 150 anyway), and
    // row 30's (floor(30 * 200 / 60) = 100): check an odd size where they differ.
    const std::vector<uchar> odd(5 * 3, 255);
    QImage small = CarImage::scaleGrey(odd.data(), 5, 3, 17, 10);
    CarImage::drawGrid(small, 5, 3);
    // Columns: j = 1 -> 3, j = 2 is the centre -> floor(17 / 2) = 8 (not floor(34 / 5) = 6),
    // j = 3 -> 10, j = 4 -> 13. Rows: i = 1 is the centre -> 5 (floor(10 / 3) = 3 unused), i = 2 -> 6.
    QVector<QRgb> expectRow(17, bg);
    for (int x : {3, 10, 13})
        expectRow[x] = line;
    expectRow[8] = navy;
    QCOMPARE(row(small, 0), expectRow);
    // Row 3 would be row 1's line, but the centre row took its place, so it shows only the column
    // lines, as row 0 does.
    QCOMPARE(row(small, 3), expectRow);
    QCOMPARE(small.pixel(0, 5), navy);
    // Row i = 2 lands at floor(2 * 10 / 3) = 6.
    QCOMPARE(small.pixel(0, 6), line);
    // x = 6 is where column 2 would have been, so it shows only the navy centre row.
    QCOMPARE(small.pixel(6, 5), navy);
}

// A source with one row gets no row lines at all, not even the centre one; likewise one column
// gets no column lines.
void TestCarViews::gridWithOneRowOrColumn()
{
    const std::vector<uchar> white(8, 255);
    QImage wide = CarImage::scaleGrey(white.data(), 8, 1, 40, 10);
    CarImage::drawGrid(wide, 8, 1);
    for (int y = 0; y < 10; ++y) // no row lines at all
        QCOMPARE(wide.pixel(1, y), grey(255));
    // Column 1 of 8 across 40 lands at x = 5.
    QCOMPARE(wide.pixel(5, 0), grey(128));
    // x = 20 is the centre column of 40, navy down to the last row.
    QCOMPARE(wide.pixel(20, 9), qRgb(0, 0, 128));

    QImage tall = CarImage::scaleGrey(white.data(), 1, 8, 10, 40);
    CarImage::drawGrid(tall, 1, 8);
    for (int x = 0; x < 10; ++x)
        QCOMPARE(tall.pixel(x, 1), grey(255));
    // Row 1 of 8 down 40 lands at y = 5, and the centre row sits at y = 20.
    QCOMPARE(tall.pixel(0, 5), grey(128));
    QCOMPARE(tall.pixel(9, 20), qRgb(0, 0, 128));
}

// Each difference is the absolute step to the next pixel, and the last slot is always 0.
// averageDiff divides by the n - 1 real steps: 255 / 3 = 85, while 200 30 gives 170 / 1.
void TestCarViews::lineValues_data()
{
    QTest::addColumn<Bytes>("line");
    QTest::addColumn<Bytes>("diff");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("average");
    QTest::addColumn<int>("maxDiff");
    QTest::addColumn<int>("averageDiff");
    QTest::newRow("0 0 255 255") << Bytes{0, 0, 255, 255} << Bytes{0, 255, 0, 0} << 255 << 0 << 127 << 255
                                 << 85;
    QTest::newRow("200 30") << Bytes{200, 30} << Bytes{170, 0} << 200 << 30 << 115 << 170 << 170;
    QTest::newRow("flat") << Bytes{9, 9, 9} << Bytes{0, 0, 0} << 9 << 9 << 9 << 0 << 0;
    // A single pixel has no step, and averageDiff comes out 0 rather than dividing by zero.
    QTest::newRow("one pixel has no differences") << Bytes{77} << Bytes{0} << 77 << 77 << 77 << 0 << 0;
}

void TestCarViews::lineValues()
{
    QFETCH(Bytes, line);
    QFETCH(Bytes, diff);
    QFETCH(int, max);
    QFETCH(int, min);
    QFETCH(int, average);
    QFETCH(int, maxDiff);
    QFETCH(int, averageDiff);
    const std::vector<uchar> p = bytes(line);
    // Prefilling with 99 proves analyse writes every slot, including the trailing 0.
    std::vector<uchar> d(p.size(), 99);
    const CarCcd::LineStats s = CarCcd::analyse(p.data(), int(p.size()), d.data());
    QCOMPARE(Bytes(d.begin(), d.end()), diff);
    QCOMPARE(s.greyMax, max);
    QCOMPARE(s.greyMin, min);
    QCOMPARE(s.greyAverage, average);
    QCOMPARE(s.maxDiff, maxDiff);
    QCOMPARE(s.averageDiff, averageDiff);
}

// Expected rows agree with height minus value times height over the full scale, clamped to
// 1..height-2. For grey 128 that is 110 - 14080 / 255 = 55. For a difference of 40 on D = 50 it is
// 110 - 88 = 22. D = 0 gives row 1.
void TestCarViews::rows_data()
{
    QTest::addColumn<bool>("greyBasis");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maxDiff");
    QTest::addColumn<int>("row");
    QTest::newRow("grey 128 on 110") << true << 128 << 0 << 55;
    QTest::newRow("grey 255 clamps to row 1") << true << 255 << 0 << 1;
    QTest::newRow("grey 0 clamps to row 108") << true << 0 << 0 << 108;
    QTest::newRow("grey 1 clamps to row 108") << true << 1 << 0 << 108;
    QTest::newRow("difference on D = 50") << false << 40 << 50 << 22;
    QTest::newRow("flat line sits on row 1") << false << 0 << 0 << 1;
    QTest::newRow("difference equal to D") << false << 50 << 50 << 1;
}

void TestCarViews::rows()
{
    QFETCH(bool, greyBasis);
    QFETCH(int, value);
    QFETCH(int, maxDiff);
    QFETCH(int, row);
    QCOMPARE(greyBasis ? CarCcd::greyRow(value, 110) : CarCcd::diffRow(value, maxDiff, 110), row);
}

// A value above D drops to 80 % of D, rounded down, so 99 gives 79.2 and then 79. Values at or
// below D stay. D = 0 gives 0, and the maximum is always D.
void TestCarViews::differenceSlider_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maxDiff");
    QTest::addColumn<int>("newValue");
    QTest::newRow("above D drops to 80 %") << 128 << 50 << 40;
    QTest::newRow("80 % rounds down") << 200 << 99 << 79;
    QTest::newRow("at D stays") << 50 << 50 << 50;
    QTest::newRow("below D stays") << 30 << 50 << 30;
    QTest::newRow("flat line") << 128 << 0 << 0;
}

void TestCarViews::differenceSlider()
{
    QFETCH(int, value);
    QFETCH(int, maxDiff);
    QFETCH(int, newValue);
    const CarCcd::Slider s = CarCcd::differenceSlider(value, maxDiff);
    QCOMPARE(s.value, newValue);
    QCOMPARE(s.maximum, maxDiff);
}

void TestCarViews::sensorPicture()
{
    // u = 4 across 8 columns: columns 2j and 2j+1 show pixel j.
    const std::vector<uchar> line{0, 0, 255, 255};
    std::vector<uchar> diff(4);
    const CarCcd::LineStats s = CarCcd::analyse(line.data(), 4, diff.data());
    // maxDiff from analyse is 255 here, so a difference of 255 reaches the top clamp and 0 the
    // bottom.
    QImage pic = CarCcd::sensorPicture(line.data(), diff.data(), 4, s.maxDiff, 8, 10);
    QCOMPARE(pic.size(), QSize(8, 10));
    const QRgb blue = qRgb(0, 0, 255), pink = qRgb(255, 0, 127);
    // Bands where no dot is drawn.
    QCOMPARE(pic.pixel(0, 4), grey(0));
    QCOMPARE(pic.pixel(7, 4), grey(255));
    // Grey 0 -> row 10 clamps to 8; grey 255 -> row 0 clamps to 1. The difference dot is drawn
    // after the grey one, so where both land it wins.
    for (int x : {0, 1})
        QCOMPARE(pic.pixel(x, 8), pink); // d = 0 -> row 10 -> 8, over the grey dot
    for (int x : {2, 3})
        QCOMPARE(pic.pixel(x, 8), blue); // p = 0, d = 255 -> row 0 -> 1
    for (int x : {2, 3})
        QCOMPARE(pic.pixel(x, 1), pink);
    for (int x : {4, 5, 6, 7})
        QCOMPARE(pic.pixel(x, 1), blue);
    for (int x : {4, 5, 6})
        QCOMPARE(pic.pixel(x, 8), pink);
    QCOMPARE(pic.pixel(7, 8), grey(255)); // the last column has no difference dot
    // The threshold line covers all 8 columns of row 5 in red, over whatever was drawn there.
    CarCcd::drawThreshold(pic, 5);
    QCOMPARE(row(pic, 5), QVector<QRgb>(8, qRgb(255, 0, 0)));
}

void TestCarViews::historyKeepsLastLines()
{
    CcdHistory h;
    h.reset(3, 220);
    for (int i = 0; i < 221; ++i) {
        const uchar l[3] = {uchar(i), uchar(i), uchar(255 - i % 256)};
        h.append(l);
        QCOMPARE(h.lines(), qMin(i + 1, 220));
    }
    QCOMPARE(int(h.line(0)[0]), 1); // the first line has gone
    QCOMPARE(int(h.line(219)[0]), 220);
    // picture(6) stretches each of the 3 pixels over two columns and gives one row per kept line,
    // oldest at the top.
    const QImage pic = h.picture(6);
    QCOMPARE(pic.size(), QSize(6, 220));
    QCOMPARE(row(pic, 0), (QVector<QRgb>{grey(1), grey(1), grey(1), grey(1), grey(254), grey(254)}));
    QCOMPARE(pic.pixel(0, 219), grey(220));
    h.clear();
    QCOMPARE(h.lines(), 0);
    // After clear there are no lines, and the picture is a null image rather than an empty one.
    QVERIFY(h.picture(6).isNull());
}

// Runs every slot in order without showing a window.
QTEST_GUILESS_MAIN(TestCarViews)
#include "tst_carviews.moc"
