// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carccd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace CarCcd {

// Minimum, maximum and sum are taken over every pixel, while differences are taken only where a
// right neighbour exists, so a line of width pixels yields width-1 differences. A width of zero or
// less returns all zeros and leaves diff untouched.
LineStats analyse(const uchar *line, int width, uchar *diff)
{
    LineStats s;
    if (width <= 0)
        return s;
    // Seeding both extremes with the first pixel rather than 0 and 255 keeps a uniform line's
    // minimum and maximum equal.
    int mx = line[0], mn = line[0];
    quint64 sum = 0;
    int maxDiff = 0;
    quint64 diffSum = 0;
    for (int k = 0; k < width; ++k) {
        const int p = line[k];
        mx = qMax(mx, p);
        mn = qMin(mn, p);
        sum += quint64(p);
        if (k + 1 < width) {
            const int d = std::abs(int(line[k + 1]) - p);
            diff[k] = uchar(d);
            maxDiff = qMax(maxDiff, d);
            diffSum += quint64(d);
        }
    }
    // The last pixel has no neighbour, so its slot gets 0 to keep diff fully written for width
    // entries.
    diff[width - 1] = 0;
    s.greyMax = mx;
    s.greyMin = mn;
    // Integer division rounds down: pixels 10, 11 and 12 give an average of 11, and 10 and 11 give
    // 10.
    s.greyAverage = int(sum / quint64(width));
    s.maxDiff = maxDiff;
    s.averageDiff = width > 1 ? int(diffSum / quint64(width - 1)) : 0;
    return s;
}

int clampRow(int y, int height)
{
    if (y <= 0)
        y = 1;
    if (y >= height - 1)
        y = height - 2;
    return y;
}

int greyRow(int value, int height)
{
    // Row 0 is the top, so bright levels sit high: with height 100, value 128 gives 100 - 50 = 50,
    // and value 255 gives 0, clamped to 1.
    return clampRow(height - height * value / 255, height);
}

int diffRow(int value, int maxDiff, int height)
{
    if (maxDiff == 0)
        return clampRow(1, height);
    // The 64-bit product keeps height * value from overflowing; value equal to maxDiff lands on
    // row 0 and is clamped to 1.
    return clampRow(height - int(qint64(height) * value / maxDiff), height);
}

QImage sensorPicture(const uchar *line, const uchar *diff, int width, int maxDiff, int viewWidth,
                     int viewHeight)
{
    if (width <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return QImage();
    QImage pic(viewWidth, viewHeight, QImage::Format_RGB32);
    auto *bits = reinterpret_cast<QRgb *>(pic.bits());
    const qsizetype stride = pic.bytesPerLine() / qsizetype(sizeof(QRgb));
    // Only the first row is computed per column; each column samples pixel x * width / viewWidth,
    // so with width 128 and viewWidth 256 every pixel fills two columns.
    for (int x = 0; x < viewWidth; ++x) {
        const int p = line[qint64(x) * width / viewWidth];
        bits[x] = 0xFF000000u | (uint(p) * 0x010101u);
    }
    // Every other row is a copy of row 0, which gives the vertical bands before any dots are drawn
    // over them.
    for (int y = 1; y < viewHeight; ++y)
        std::memcpy(bits + y * stride, bits, size_t(viewWidth) * sizeof(QRgb));
    // Row clamping needs at least three rows to leave the border free; a smaller view gets no curves.
    if (viewHeight < 3)
        return pic;
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb pink = qRgb(255, 0, 127);
    for (int j = 0; j < viewWidth; ++j) {
        const int k = int(qint64(width) * j / viewWidth);
        bits[greyRow(line[k], viewHeight) * stride + j] = blue;
        // The last column can map to the line's final pixel, whose difference is the 0 filler from
        // analyse().
        if (j < viewWidth - 1)
            bits[diffRow(diff[k], maxDiff, viewHeight) * stride + j] = pink;
    }
    return pic;
}

void drawThreshold(QImage &picture, int row)
{
    if (row < 0 || row >= picture.height())
        return;
    std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(row)), picture.width(), qRgb(255, 0, 0));
}

Slider differenceSlider(int value, int maxDiff)
{
    // Example: with D 50 a threshold of 70 becomes 40, while a threshold of 50 or below is kept.
    if (value > maxDiff)
        value = maxDiff * 8 / 10;
    return {value, maxDiff};
}

} // namespace CarCcd

void CcdHistory::reset(int lineWidth, int capacity)
{
    m_width = qMax(lineWidth, 0);
    m_capacity = qMax(capacity, 1);
    // The storage is zero-filled and sized once here; append() never reallocates it.
    m_data.assign(size_t(m_width) * size_t(m_capacity), 0);
    clear();
}

void CcdHistory::clear()
{
    // Only the ring's bookkeeping is reset; old bytes stay in m_data but are no longer counted as
    // lines.
    m_head = 0;
    m_count = 0;
}

void CcdHistory::append(const uchar *line)
{
    if (m_width == 0)
        return;
    int slot;
    // Example with capacity 3: the first three lines fill slots 0, 1 and 2; the fourth overwrites
    // slot 0 and moves the head to 1, so line(0) then reads slot 1.
    if (m_count < m_capacity) {
        slot = (m_head + m_count) % m_capacity;
        ++m_count;
    } else {
        slot = m_head;
        m_head = (m_head + 1) % m_capacity;
    }
    std::memcpy(m_data.data() + size_t(slot) * size_t(m_width), line, size_t(m_width));
}

const uchar *CcdHistory::line(int i) const
{
    // Index i counts from the oldest slot and wraps at capacity; i is expected in [0, lines()).
    return m_data.data() + size_t((m_head + i) % m_capacity) * size_t(m_width);
}

QImage CcdHistory::picture(int viewWidth) const
{
    if (m_count == 0 || m_width == 0 || viewWidth <= 0)
        return QImage();
    QImage pic(viewWidth, m_count, QImage::Format_RGB32);
    // The source column for each screen column is worked out once, so the rows below only look
    // values up.
    std::vector<int> xs(static_cast<size_t>(viewWidth));
    for (int x = 0; x < viewWidth; ++x)
        xs[size_t(x)] = int(qint64(x) * m_width / viewWidth);
    for (int y = 0; y < m_count; ++y) {
        const uchar *src = line(y);
        auto *dst = reinterpret_cast<QRgb *>(pic.scanLine(y));
        for (int x = 0; x < viewWidth; ++x)
            dst[x] = 0xFF000000u | (uint(src[xs[size_t(x)]]) * 0x010101u);
    }
    return pic;
}
