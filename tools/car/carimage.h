// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QtGlobal>

// Pixel work for the camera view, without widgets: payload bytes in, images out.
namespace CarImage {

enum Format { Binarised = 0, Grey = 1, Rgb565 = 2 };

// Payload bytes of one image frame for the format and size.
int payloadLength(int format, int width, int height);

// Expands a binarised payload of floor(count / 8) bytes into count grey levels (0 black, 255 white).
// highBitFirst: the most significant bit is the leftmost of a byte's eight pixels. oneIsBlack: a set
// bit is black. The trailing count % 8 pixels that no payload byte covers are read as 0 bits, so
// they show the colour of a cleared bit.
void expandBinarised(const uchar *payload, int count, bool highBitFirst, bool oneIsBlack, uchar *out);

// floor(sum / count) of count grey levels.
int mean(const uchar *pixels, int count);
// The value of rank floor(count / 2) in ascending order (the upper middle for an even count).
// Reorders pixels.
int median(uchar *pixels, int count);
// Level <= threshold becomes 0 (black), above it 255 (white); in and out may be the same buffer.
void threshold(const uchar *in, int count, int threshold, uchar *out);
// Swaps the two bytes of every 16-bit pixel; in and out may be the same buffer.
void swapPairs(const uchar *in, int pixels, uchar *out);

// Scales a width x height image of grey levels to viewWidth x viewHeight, ignoring the aspect ratio,
// nearest pixel (target column x shows source column floor(x * width / viewWidth)). RGB32 result.
QImage scaleGrey(const uchar *grey, int width, int height, int viewWidth, int viewHeight);
// The same for little-endian RGB565 pixels (low byte first).
QImage scaleRgb565(const uchar *pixels, int width, int height, int viewWidth, int viewHeight);

// An RGB565 pixel as the views show it: each field widened by repeating its top bits, so full scale
// stays full scale.
QRgb rgb565ToRgb(uint pixel);

// How the payload of a frame was to be read, fixed by the options of the port's last open.
struct FrameOptions
{
    bool highBitFirst = true; // binarised
    bool oneIsBlack = true;   // binarised
    bool bigEndian = false;   // RGB565
};
// A frame at its own size with the pixels the upper view shows before scaling: binarised and grey
// frames as 8-bit grey, RGB565 frames as 24-bit RGB.
QImage frameImage(const uchar *payload, int format, int width, int height, const FrameOptions &options);

// The size a camera view draws frames at in a room of the given size: the largest rectangle of the
// smallest view's shape (320 x 240) that fits, so a frame keeps its proportions as the window grows.
QSize viewSize(const QSize &room);

// The pixel grid of the lower view is drawn only when the view is more than three times as large as
// the image in both directions.
bool gridWanted(int width, int height, int viewWidth, int viewHeight);
// Draws the grid of a width x height image into its scaled copy: grey lines between pixel rows and
// columns, navy lines through the centre (rows first, so columns win at the crossings). scaled is a
// 32-bit image as the scale functions return it.
void drawGrid(QImage &scaled, int width, int height);

} // namespace CarImage
