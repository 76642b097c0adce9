// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QtGlobal>

#include <vector>

// Line work for the linear-CCD view, without widgets.
namespace CarCcd {

struct LineStats
{
    int greyMax = 0;
    int greyMin = 0;
    int greyAverage = 0;
    int maxDiff = 0;     // D, the largest neighbour difference
    int averageDiff = 0; // not shown; 0 for a line of one pixel, which has no differences
};

// Fills diff[0 .. width-1] with |p[k+1] - p[k]| (and 0 for the last pixel) and returns the line's
// values.
LineStats analyse(const uchar *line, int width, uchar *diff);

// Rows are kept off the picture's border: y <= 0 becomes 1, y >= height-1 becomes height-2.
int clampRow(int y, int height);
// Row of a grey level: height - floor(height * value / 255), clamped.
int greyRow(int value, int height);
// Row of a difference on the scale of maxDiff; row 1 when the line is flat (maxDiff 0).
int diffRow(int value, int maxDiff, int height);

// The line as vertical grey bands across viewWidth x viewHeight, with a blue dot per column for the
// grey level and a (255, 0, 127) dot per column but the last for the difference. RGB32.
QImage sensorPicture(const uchar *line, const uchar *diff, int width, int maxDiff, int viewWidth,
                     int viewHeight);
// The red threshold line, one pixel high across the picture.
void drawThreshold(QImage &picture, int row);

// The slider after a redraw on the difference basis: a threshold above D drops to 80 % of D, and
// the slider's maximum becomes D.
struct Slider
{
    int value;
    int maximum;
};
Slider differenceSlider(int value, int maxDiff);

} // namespace CarCcd

// The trajectory record: the last `capacity` lines of one sensor, oldest first. A ring, so a full
// record takes a new line without moving the others.
class CcdHistory
{
public:
    // Empties the record and sets its line width and the number of lines it keeps.
    void reset(int lineWidth, int capacity);
    void clear();
    // Appends a line of lineWidth() bytes, dropping the oldest line when the record is full.
    void append(const uchar *line);

    int lineWidth() const { return m_width; }
    int lines() const { return m_count; }
    int capacity() const { return m_capacity; }
    // Line i, 0 being the oldest held.
    const uchar *line(int i) const;

    // The lines stacked top (oldest) to bottom, each one screen row, scaled to viewWidth columns
    // without smoothing. RGB32, viewWidth x lines().
    QImage picture(int viewWidth) const;

private:
    std::vector<uchar> m_data;
    int m_width = 0;
    int m_capacity = 0;
    int m_head = 0; // slot of the oldest line
    int m_count = 0;
};
