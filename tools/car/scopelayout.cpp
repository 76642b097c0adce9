// SPDX-License-Identifier: GPL-3.0-or-later
// Qwt 6.1's layout header defaults a flags argument to a plain 0, which only compiles while Qt's
// QFlags still accepts it; this file alone lowers the deprecation floor for that header and uses no
// deprecated API itself.
#undef QT_DISABLE_DEPRECATED_BEFORE
#define QT_DISABLE_DEPRECATED_BEFORE 0x050E00

#include "tools/car/scopelayout.h"

#include <qwt_plot.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <qwt_plot_layout.h>
#pragma GCC diagnostic pop

void scopeAlignCanvasToScales(QwtPlot *plot)
{
    plot->plotLayout()->setAlignCanvasToScales(true);
}

bool scopeAutoTrack(double *lower, double *upper, double x)
{
    if (x <= *upper && x >= *lower)
        return false;
    const double span = *upper - *lower;
    *lower = x;
    *upper = x + span;
    return true;
}
