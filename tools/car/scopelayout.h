#pragma once

class QwtPlot;

// Lines the plot's canvas up with the ends of its scales.
void scopeAlignCanvasToScales(QwtPlot *plot);
