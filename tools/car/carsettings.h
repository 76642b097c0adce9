// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The smart-car settings as they stand when the port opens. They stay fixed until the next open,
// and the payload length of each frame kind follows from them.
struct CarSettings
{
    struct Image
    {
        int width = 0;
        int height = 0;
        int type = 0; // CarImage::Format
        // The size of the upper view the image is drawn to.
        int viewWidth = 0;
        int viewHeight = 0;
    } image;

    struct Ccd
    {
        int count = 1; // sensors, 1 or 2
        int pixels = 0;
        // One sensor picture, and the trajectory record.
        int viewWidth = 0;
        int viewHeight = 0;
        int historyWidth = 0;
        int historyHeight = 0;
    } ccd;
};

// The oscilloscope's part of the settings: channels per sample frame and their type code.
struct ScopeSettings
{
    int waveCount = 8;
    int waveType = 0; // the codes of car_ware_type, 0..7
};
