// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QwtPlot;

// Lines the plot's canvas up with the ends of its scales.
void scopeAlignCanvasToScales(QwtPlot *plot);

// Auto-track: when x lies outside [lower, upper], the range jumps to start at x with the same span.
// Returns whether it moved.
bool scopeAutoTrack(double *lower, double *upper, double x);
