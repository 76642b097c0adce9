// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel work of the camera view and line work of the CCD view, with sizes, formats and pixel data
// from the input. Buffers are allocated at exactly the size each function may touch, so that the
// address sanitizer sees any step past them.
//
// Input: a fixed block of parameters at the front; the bytes after it are cycled through as pixel
// data.
#include "fuzzsupport.h"

#include "tools/car/carccd.h"
#include "tools/car/carimage.h"

#include <QImage>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Hands out the pixel bytes of the input in turn, cycling through them. All parts share one
// instance, so each block continues where the previous one stopped.
class Pixels
{
public:
    Pixels(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    // A heap block of exactly n bytes, filled from the input.
    std::unique_ptr<uchar[]> block(int n)
    {
        // A negative n allocates an empty block and fills nothing.
        std::unique_ptr<uchar[]> b(new uchar[size_t(qMax(n, 0))]);
        for (int i = 0; i < n; ++i)
            b[size_t(i)] = next();
        return b;
    }

private:
    uchar next()
    {
        const size_t i = m_pos++;
        // With no pixel bytes the data comes from i * 37, truncated to a byte, so it still varies.
        return m_size ? m_data[i % m_size] : uchar(i * 37);
    }

    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

QRgb greyRgb(int level)
{
    // The level goes into red, green and blue with full alpha. Example: 0x40 gives 0xFF404040.
    return 0xFF000000u | (uint(level) * 0x010101u);
}

void checkImageSize(const QImage &img, int w, int h)
{
    // Views with no area must give a null image; all others must give exactly the asked size in
    // RGB32.
    if (w <= 0 || h <= 0) {
        FUZZ_CHECK(img.isNull());
        return;
    }
    FUZZ_CHECK(img.width() == w && img.height() == h);
    FUZZ_CHECK(img.format() == QImage::Format_RGB32);
}

// A 5- or 6-bit field widened to 8 bits keeps its bits on top, and full scale stays full scale.
void checkWidened(uint field, int bits, int value)
{
    // Example: the 5-bit field 0x1F must widen to 255, whose top five bits are again 0x1F.
    FUZZ_CHECK(uint(value) >> (8 - bits) == field);
    if (field == 0)
        FUZZ_CHECK(value == 0);
    if (field == (1u << bits) - 1)
        FUZZ_CHECK(value == 255);
}

void fuzzImage(InputReader &in, Pixels &px)
{
    const int format = in.byte() % 3;
    // Ranges start at -1 so that negative sizes reach the functions too.
    const int w = in.range(-1, 40), h = in.range(-1, 40);
    const int vw = in.range(-1, 130), vh = in.range(-1, 130);
    const int count = in.range(0, 400);
    const bool highBitFirst = in.flag(), oneIsBlack = in.flag();
    const int level = in.range(-2, 257);

    if (w >= 0 && h >= 0) {
        const int len = CarImage::payloadLength(format, w, h);
        // Format 0 packs eight pixels in a byte, format 1 uses one byte and format 2 two. Example:
        // 10 by 3 in format 0 gives 30 / 8 = 3.
        FUZZ_CHECK(len == (format == 0 ? w * h / 8 : format == 1 ? w * h : 2 * w * h));
    }

    {
        // Only whole bytes are supplied. Example: a count of 12 gets one byte, so pixels 8 to 11
        // have no bit of their own.
        const auto payload = px.block(count / 8);
        std::unique_ptr<uchar[]> out(new uchar[size_t(count)]);
        CarImage::expandBinarised(payload.get(), count, highBitFirst, oneIsBlack, out.get());
        for (int i = 0; i < count; ++i) {
            // Pixels past the last whole byte read as bit 0.
            const int bit =
                i < count / 8 * 8 ? (payload[size_t(i / 8)] >> (highBitFirst ? 7 - i % 8 : i % 8)) & 1 : 0;
            // A pixel is black exactly when its bit equals the bit that means black.
            FUZZ_CHECK(out[size_t(i)] == (bit == oneIsBlack ? 0 : 255));
        }
    }

    {
        const auto pixels = px.block(count);
        std::vector<uchar> sorted(pixels.get(), pixels.get() + count);
        std::sort(sorted.begin(), sorted.end());
        quint64 sum = 0;
        for (uchar p : sorted)
            sum += p;
        if (count > 0) {
            // The mean is truncated, and the median is the upper middle one: for a count of 4 it
            // is sorted[2].
            FUZZ_CHECK(CarImage::mean(pixels.get(), count) == int(sum / quint64(count)));
            FUZZ_CHECK(CarImage::median(pixels.get(), count) == sorted[size_t(count / 2)]);
        }
        // Reordered, but the same levels.
        std::vector<uchar> after(pixels.get(), pixels.get() + count);
        std::sort(after.begin(), after.end());
        FUZZ_CHECK(after == sorted);

        std::unique_ptr<uchar[]> out(new uchar[size_t(count)]);
        // Levels at or below the threshold go black. The range -2 to 257 reaches both extremes: -2
        // turns everything white and 257 everything black.
        CarImage::threshold(pixels.get(), count, level, out.get());
        for (int i = 0; i < count; ++i)
            FUZZ_CHECK(out[size_t(i)] == (pixels[size_t(i)] <= level ? 0 : 255));
        // Output may be the input buffer; the result must match the separate one.
        CarImage::threshold(pixels.get(), count, level, pixels.get());
        FUZZ_CHECK(std::equal(out.get(), out.get() + count, pixels.get()));
    }

    {
        // An odd count leaves its last byte out of the pairs.
        const int n = count / 2;
        const auto pairs = px.block(2 * n);
        std::unique_ptr<uchar[]> out(new uchar[size_t(2 * n)]);
        CarImage::swapPairs(pairs.get(), n, out.get());
        for (int i = 0; i < n; ++i)
            FUZZ_CHECK(out[size_t(2 * i)] == pairs[size_t(2 * i + 1)] &&
                       out[size_t(2 * i + 1)] == pairs[size_t(2 * i)]);
        // Swapping again, in place, must restore the original order.
        CarImage::swapPairs(out.get(), n, out.get());
        FUZZ_CHECK(std::equal(out.get(), out.get() + 2 * n, pairs.get()));
    }

    // Grey images take one byte per pixel and RGB565 images two, allocated only for positive
    // sizes.
    const bool valid = w > 0 && h > 0;
    const int pixels = valid ? w * h : 0;
    const auto grey = px.block(pixels);
    const QImage scaledGrey = CarImage::scaleGrey(grey.get(), w, h, vw, vh);
    checkImageSize(scaledGrey, valid ? vw : 0, valid ? vh : 0);
    const auto rgb = px.block(2 * pixels);
    const QImage scaledRgb = CarImage::scaleRgb565(rgb.get(), w, h, vw, vh);
    checkImageSize(scaledRgb, valid ? vw : 0, valid ? vh : 0);
    if (scaledGrey.isNull())
        return;
    for (int y = 0; y < vh; ++y) {
        // Nearest-neighbour scaling. Example: h 4 and vh 10 map view row 7 to source row 7 * 4 /
        // 10 = 2.
        const int sy = int(qint64(y) * h / vh);
        for (int x = 0; x < vw; ++x) {
            const int sx = int(qint64(x) * w / vw);
            FUZZ_CHECK(scaledGrey.pixel(x, y) == greyRgb(grey[size_t(sy * w + sx)]));
            // Each 16-bit pixel is stored low byte first.
            const uint p = uint(rgb[size_t(2 * (sy * w + sx))]) | uint(rgb[size_t(2 * (sy * w + sx) + 1)])
                                                                      << 8;
            const QRgb c = scaledRgb.pixel(x, y);
            FUZZ_CHECK(qAlpha(c) == 255);
            // Red is bits 11 to 15, green 5 to 10 and blue 0 to 4.
            checkWidened((p >> 11) & 0x1F, 5, qRed(c));
            checkWidened((p >> 5) & 0x3F, 6, qGreen(c));
            checkWidened(p & 0x1F, 5, qBlue(c));
        }
    }

    // The grid only draws grey and navy lines over the picture and keeps its size. When the view is
    // large enough for a grid, the centre column is navy from top to bottom, and the centre row is a
    // line too (navy, crossed by grey columns).
    QImage grid = scaledGrey;
    CarImage::drawGrid(grid, w, h);
    FUZZ_CHECK(grid.size() == scaledGrey.size());
    const QRgb gridGrey = qRgb(128, 128, 128), navy = qRgb(0, 0, 128);
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) {
            const QRgb c = grid.pixel(x, y);
            FUZZ_CHECK(c == scaledGrey.pixel(x, y) || c == gridGrey || c == navy);
        }
    // The centre column needs at least two source columns, and the centre row at least two source
    // rows.
    if (CarImage::gridWanted(w, h, vw, vh)) {
        for (int y = 0; w >= 2 && y < vh; ++y)
            FUZZ_CHECK(grid.pixel(vw / 2, y) == navy);
        for (int x = 0; h >= 2 && x < vw; ++x)
            FUZZ_CHECK(grid.pixel(x, vh / 2) == navy || grid.pixel(x, vh / 2) == gridGrey);
    }
    QImage none;
    // A null image must pass through drawGrid without a crash.
    CarImage::drawGrid(none, w, h);
}

void fuzzCcd(InputReader &in, Pixels &px)
{
    const int width = in.range(0, 300);
    const int vw = in.range(-1, 160), vh = in.range(-1, 100);
    const bool ownScale = in.flag();
    const int scale = in.range(0, 300);
    const int row = in.range(-2, 102);
    const int sliderValue = in.range(0, 300);

    const auto line = px.block(width);
    std::unique_ptr<uchar[]> diff(new uchar[size_t(width)]);
    // Each diff entry is the absolute step to the next pixel; the last entry has no next pixel and
    // is 0.
    const CarCcd::LineStats s = CarCcd::analyse(line.get(), width, diff.get());
    if (width > 0) {
        int mx = 0, mn = 255, maxDiff = 0;
        quint64 sum = 0, diffSum = 0;
        for (int k = 0; k < width; ++k) {
            mx = qMax(mx, int(line[size_t(k)]));
            mn = qMin(mn, int(line[size_t(k)]));
            sum += line[size_t(k)];
            const int d = k + 1 < width ? qAbs(int(line[size_t(k + 1)]) - int(line[size_t(k)])) : 0;
            FUZZ_CHECK(diff[size_t(k)] == d);
            maxDiff = qMax(maxDiff, d);
            diffSum += quint64(d);
        }
        FUZZ_CHECK(s.greyMax == mx && s.greyMin == mn && s.greyAverage == int(sum / quint64(width)));
        FUZZ_CHECK(s.maxDiff == maxDiff);
        // The average is over the width - 1 steps, truncated. Example: 10, 20, 15 give steps 10
        // and 5, so the maximum is 10 and the average 15 / 2 = 7.
        FUZZ_CHECK(s.averageDiff == (width > 1 ? int(diffSum / quint64(width - 1)) : 0));
    }

    // With ownScale the scale comes from the user instead of the line's largest step.
    const int maxDiff = ownScale ? scale : s.maxDiff;
    if (vh >= 3) {
        for (int y = -3; y <= vh + 2; ++y) {
            // Rows are kept to 1 through vh - 2, off the border. Example: vh 10 clamps -3 into 1
            // through 8.
            const int r = CarCcd::clampRow(y, vh);
            FUZZ_CHECK(r >= 1 && r <= vh - 2);
            if (y >= 1 && y <= vh - 2)
                FUZZ_CHECK(r == y);
        }
        // With a full scale of 0, any difference lands on row 1, the highest row the curves use.
        FUZZ_CHECK(CarCcd::diffRow(scale, 0, vh) == 1);
        // A brighter level is drawn higher up, or on the same row.
        for (int v = 0; v < 255; ++v)
            FUZZ_CHECK(CarCcd::greyRow(v + 1, vh) <= CarCcd::greyRow(v, vh));
    }

    QImage pic = CarCcd::sensorPicture(line.get(), diff.get(), width, maxDiff, vw, vh);
    checkImageSize(pic, width > 0 ? vw : 0, width > 0 ? vh : 0);
    if (!pic.isNull()) {
        const QRgb blue = qRgb(0, 0, 255), pink = qRgb(255, 0, 127);
        for (int j = 0; j < vw; ++j) {
            // View column j shows source pixel width * j / vw.
            const int k = int(qint64(width) * j / vw);
            const QRgb band = greyRgb(line[size_t(k)]);
            int marks = 0;
            for (int y = 0; y < vh; ++y) {
                const QRgb c = pic.pixel(j, y);
                if (c == band)
                    continue;
                // The curves keep off the border rows and draw nothing in a view under three rows.
                FUZZ_CHECK(vh >= 3 && y >= 1 && y <= vh - 2);
                // The pink difference curve stops one column early, because the last column has no
                // step to show.
                FUZZ_CHECK(c == blue || (c == pink && j < vw - 1));
                ++marks;
            }
            if (vh < 3)
                continue;
            const int g = CarCcd::greyRow(line[size_t(k)], vh);
            FUZZ_CHECK(g >= 1 && g <= vh - 2);
            if (j < vw - 1) {
                const int d = CarCcd::diffRow(diff[size_t(k)], maxDiff, vh);
                FUZZ_CHECK(d >= 1 && d <= vh - 2);
                FUZZ_CHECK(pic.pixel(j, d) == pink);
                // Where the grey and difference curves share a row, the pink mark is drawn over
                // the blue one.
                FUZZ_CHECK(pic.pixel(j, g) == (g == d ? pink : blue));
                FUZZ_CHECK(marks == (g == d ? 1 : 2));
            } else {
                FUZZ_CHECK(pic.pixel(j, g) == blue && marks == 1);
            }
        }
        const QImage before = pic;
        // The row range -2 to 102 includes rows outside the picture, where nothing may change.
        CarCcd::drawThreshold(pic, row);
        FUZZ_CHECK(pic.size() == before.size());
        for (int y = 0; y < vh; ++y)
            for (int x = 0; x < vw; ++x)
                FUZZ_CHECK(pic.pixel(x, y) == (y == row ? qRgb(255, 0, 0) : before.pixel(x, y)));
    }

    const CarCcd::Slider slider = CarCcd::differenceSlider(sliderValue, maxDiff);
    FUZZ_CHECK(slider.maximum == maxDiff);
    // A value beyond the new maximum falls to 80% of it. Example: maximum 50 and value 60 give 40.
    FUZZ_CHECK(slider.value == (sliderValue > maxDiff ? maxDiff * 8 / 10 : sliderValue));
}

void fuzzHistory(InputReader &in, Pixels &px)
{
    const int width = in.range(-2, 64), capacity = in.range(-2, 24);
    const int appends = in.range(0, 80), clearAt = in.range(0, 120);
    const int vw = in.range(-1, 100);

    // The deque mirrors the history: lines are appended and the oldest is dropped beyond capacity.
    CcdHistory h;
    h.reset(width, capacity);
    // A negative width becomes 0, and a capacity below 1 becomes 1.
    FUZZ_CHECK(h.lineWidth() == qMax(width, 0) && h.capacity() == qMax(capacity, 1) && h.lines() == 0);
    const int w = h.lineWidth();
    std::deque<std::vector<uchar>> model;
    for (int i = 0; i < appends; ++i) {
        // Clearing partway through empties both, after which appending goes on.
        if (i == clearAt) {
            h.clear();
            model.clear();
        }
        const auto line = px.block(w);
        h.append(line.get());
        model.emplace_back(line.get(), line.get() + w);
        if (int(model.size()) > h.capacity())
            model.pop_front();
    }
    // A zero-width history has nothing to draw.
    if (w == 0) {
        FUZZ_CHECK(h.picture(vw).isNull());
        return;
    }
    FUZZ_CHECK(h.lines() == int(model.size()));
    for (int i = 0; i < h.lines(); ++i)
        FUZZ_CHECK(std::equal(model[size_t(i)].begin(), model[size_t(i)].end(), h.line(i)));
    const QImage pic = h.picture(vw);
    // One picture row per stored line, oldest first, vw wide; an empty history gives a null image.
    checkImageSize(pic, model.empty() ? 0 : vw, int(model.size()));
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            FUZZ_CHECK(pic.pixel(x, y) == greyRgb(model[size_t(y)][size_t(qint64(x) * w / vw)]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    // The low three bits of the first byte pick the parts. The history part also runs when neither
    // of the first two is picked, so every input tests something.
    const uint8_t which = in.byte();
    // Each part reads its parameters from a block of its own, so that a mutation of one part's
    // parameters does not shift the others'.
    const size_t kBlock = 16;
    // The blocks are fixed 16-byte slices, so each part's parameters stay at the same offsets.
    InputReader image = in.sub(kBlock), ccd = in.sub(kBlock), history = in.sub(kBlock);
    // The pixel data is all input after the three blocks, consumed in turn by the parts that run.
    Pixels px(in.current(), in.remaining());
    if (which & 1)
        fuzzImage(image, px);
    if (which & 2)
        fuzzCcd(ccd, px);
    if (which & 4 || !(which & 3))
        fuzzHistory(history, px);
    return 0;
}
