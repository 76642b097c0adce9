// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carimage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace CarImage {

// Binarised packs eight pixels into each byte and drops a partial last byte, so a 10 x 3 frame
// needs 30 / 8 = 3 bytes. Grey uses one byte per pixel. Every other format value, Rgb565 included,
// counts two bytes per pixel.
int payloadLength(int format, int width, int height)
{
    const int pixels = width * height;
    switch (format) {
    case Binarised:
        return pixels / 8;
    case Grey:
        return pixels;
    default:
        return 2 * pixels;
    }
}

void expandBinarised(const uchar *payload, int count, bool highBitFirst, bool oneIsBlack, uchar *out)
{
    // The two output levels are chosen once, so the inner loop only picks between them.
    const uchar set = oneIsBlack ? 0 : 255;
    const uchar cleared = oneIsBlack ? 255 : 0;
    const int bytes = count / 8;
    for (int i = 0; i < bytes; ++i) {
        const uchar b = payload[i];
        uchar *o = out + 8 * i;
        for (int bit = 0; bit < 8; ++bit) {
            // With highBitFirst the leftmost pixel (bit 0 of the output) reads shift 7; otherwise
            // it reads shift 0. For example, byte 0x80 read high bit first gives one set pixel
            // followed by seven cleared ones.
            const int shift = highBitFirst ? 7 - bit : bit;
            o[bit] = (b >> shift) & 1 ? set : cleared;
        }
    }
    // The count % 8 pixels past the last whole byte get the cleared level. For count 10 that is
    // out[8] and out[9]; the length is zero when count is a multiple of 8.
    std::memset(out + 8 * bytes, cleared, size_t(count - 8 * bytes));
}

int mean(const uchar *pixels, int count)
{
    if (count <= 0)
        return 0;
    // A 64-bit sum of byte values cannot overflow for any int count.
    quint64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += pixels[i];
    return int(sum / quint64(count));
}

int median(uchar *pixels, int count)
{
    if (count <= 0)
        return 0;
    // nth_element puts the value of rank count / 2 at nth, with no larger value before it. For
    // count 4 that is the third smallest. The rest of the buffer is left only partly ordered.
    uchar *nth = pixels + count / 2;
    std::nth_element(pixels, nth, pixels + count);
    return *nth;
}

void threshold(const uchar *in, int count, int threshold, uchar *out)
{
    // Each output byte depends only on the input byte at the same index, which is what lets in and
    // out be the same buffer.
    for (int i = 0; i < count; ++i)
        out[i] = in[i] <= threshold ? 0 : 255;
}

void swapPairs(const uchar *in, int pixels, uchar *out)
{
    for (int i = 0; i < pixels; ++i) {
        // Both bytes of the pair are read before either is written, so the swap works when in ==
        // out.
        const uchar lo = in[2 * i];
        const uchar hi = in[2 * i + 1];
        out[2 * i] = hi;
        out[2 * i + 1] = lo;
    }
}

namespace {

// Source index for every target index of one axis.
std::vector<int> sourceIndex(int source, int target)
{
    // qMax keeps a negative target from turning into a huge size_t.
    std::vector<int> map(size_t(qMax(target, 0)));
    for (int x = 0; x < target; ++x)
        map[size_t(x)] = int(qint64(x) * source / target);
    return map;
}

// Scales rows of source pixels that have already been turned into RGB32; each distinct source row is
// expanded once and then copied to the target rows that show it.
template <class RowToRgb>
QImage scaleRows(int width, int height, int viewWidth, int viewHeight, RowToRgb rowToRgb)
{
    // Any zero or negative size gives a null image instead of running the loops.
    if (width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return QImage();
    QImage out(viewWidth, viewHeight, QImage::Format_RGB32);
    const std::vector<int> xs = sourceIndex(width, viewWidth);
    std::vector<QRgb> row(static_cast<size_t>(width));
    // last is the source row expanded most recently. sy never decreases as y grows, so only that
    // one row needs remembering for the copy shortcut below.
    int last = -1;
    QRgb *lastLine = nullptr;
    for (int y = 0; y < viewHeight; ++y) {
        // For height 3 and viewHeight 9, sy is 0 for y 0..2, 1 for y 3..5 and 2 for y 6..8.
        // rowToRgb then runs three times, and the other six rows are memcpy'd.
        const int sy = int(qint64(y) * height / viewHeight);
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        if (sy == last) {
            std::memcpy(line, lastLine, size_t(viewWidth) * sizeof(QRgb));
            continue;
        }
        rowToRgb(sy, row.data());
        for (int x = 0; x < viewWidth; ++x)
            line[x] = row[size_t(xs[size_t(x)])];
        last = sy;
        lastLine = line;
    }
    return out;
}

} // namespace

QImage scaleGrey(const uchar *grey, int width, int height, int viewWidth, int viewHeight)
{
    return scaleRows(width, height, viewWidth, viewHeight, [=](int sy, QRgb *row) {
        // The row offset is computed in 64 bits so that large frames do not overflow int.
        const uchar *src = grey + qint64(sy) * width;
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (uint(src[x]) * 0x010101u);
    });
}

QImage scaleRgb565(const uchar *pixels, int width, int height, int viewWidth, int viewHeight)
{
    return scaleRows(width, height, viewWidth, viewHeight, [=](int sy, QRgb *row) {
        const uchar *src = pixels + 2 * qint64(sy) * width;
        for (int x = 0; x < width; ++x)
            row[x] = rgb565ToRgb(uint(src[2 * x]) | (uint(src[2 * x + 1]) << 8));
    });
}

QRgb rgb565ToRgb(uint p)
{
    const uint r5 = (p >> 11) & 0x1F, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
    // Each field is widened by repeating its top bits. r5 = 31 gives 248 | 7 = 255, r5 = 16 gives
    // 128 | 4 = 132, and g6 = 63 gives 252 | 3 = 255.
    return qRgb(int((r5 << 3) | (r5 >> 2)), int((g6 << 2) | (g6 >> 4)), int((b5 << 3) | (b5 >> 2)));
}

QImage frameImage(const uchar *payload, int format, int width, int height, const FrameOptions &options)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const int count = width * height;
    if (format == Rgb565) {
        QImage image(width, height, QImage::Format_RGB888);
        // hi is the position of the high byte within each pair: 0 when big-endian, 1 otherwise.
        // src[2x + 1 - hi] is then always the low byte.
        const int hi = options.bigEndian ? 0 : 1;
        for (int y = 0; y < height; ++y) {
            const uchar *src = payload + 2 * qint64(y) * width;
            uchar *line = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const QRgb c = rgb565ToRgb(uint(src[2 * x + 1 - hi]) | (uint(src[2 * x + hi]) << 8));
                line[3 * x] = uchar(qRed(c));
                line[3 * x + 1] = uchar(qGreen(c));
                line[3 * x + 2] = uchar(qBlue(c));
            }
        }
        return image;
    }
    // Grey payloads are copied as they are. Binarised ones are first expanded into a temporary
    // buffer, and levels points at whichever buffer holds one byte per pixel.
    QImage image(width, height, QImage::Format_Grayscale8);
    std::vector<uchar> grey;
    const uchar *levels = payload;
    if (format == Binarised) {
        grey.resize(size_t(count));
        expandBinarised(payload, count, options.highBitFirst, options.oneIsBlack, grey.data());
        levels = grey.data();
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), levels + qint64(y) * width, size_t(width));
    return image;
}

bool gridWanted(int width, int height, int viewWidth, int viewHeight)
{
    // The comparison is strict. A 40 x 30 image in a 120 x 90 view gets no grid, because 90 < 90
    // is false.
    return 3 * height < viewHeight && 3 * width < viewWidth;
}

void drawGrid(QImage &scaled, int width, int height)
{
    const int W = scaled.width();
    const int H = scaled.height();
    if (W <= 0 || H <= 0)
        return;
    auto *bits = reinterpret_cast<QRgb *>(scaled.bits());
    // The stride is counted in pixels, since the writes below go through a QRgb pointer.
    const qsizetype stride = scaled.bytesPerLine() / qsizetype(sizeof(QRgb));
    const QRgb grey = qRgb(128, 128, 128);
    const QRgb navy = qRgb(0, 0, 128);
    for (int i = 1; i < height; ++i) {
        // Line i separates rows i - 1 and i. The line with i == height / 2 snaps to H / 2 and is
        // drawn navy. For height 4 and H 100, lines fall at y 25, 50 (navy) and 75.
        const bool centre = i == height / 2;
        const int y = centre ? H / 2 : int(qint64(i) * H / height);
        std::fill_n(bits + y * stride, W, centre ? navy : grey);
    }
    for (int j = 1; j < width; ++j) {
        const bool centre = j == width / 2;
        const int x = centre ? W / 2 : int(qint64(j) * W / width);
        const QRgb c = centre ? navy : grey;
        for (int y = 0; y < H; ++y)
            bits[y * stride + x] = c;
    }
}

QSize viewSize(const QSize &room)
{
    // A 4:3 shape is scaled to the largest size that fits while keeping its aspect ratio: a room
    // of 1000 x 600 gives 800 x 600.
    return QSize(4, 3).scaled(room, Qt::KeepAspectRatio);
}

} // namespace CarImage
