// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVector>

#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include "tools/car/scopehistory.h"

// One channel as a curve's data: the points (k, value k) of the values held, as many as the channel
// had when it was last handed to its curve, or none while the channel is hidden.
class ScopeSeriesData : public QwtSeriesData<QPointF>
{
public:
    explicit ScopeSeriesData(const ScopeChannel *channel);

    // What the curve shows until the next call: the channel's values up to its current count, or
    // nothing when shown is false.
    void update(bool shown);
    // Shows or hides the values the curve was last handed, without taking newer ones (a frozen
    // picture keeps its end).
    void setShown(bool shown) { m_shown = shown; }
    bool shown() const { return m_shown; }
    // One past the last index the curve shows (when shown).
    qint64 end() const { return m_end; }

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;

    // Columns that hold more than this many values on average are drawn reduced.
    static constexpr double kReduceAbove = 4.0;

    // The points that draw the same picture as all points under xMap: per pixel column (the mapped x
    // rounded to the nearest whole coordinate, halves up) the first value, the lowest and highest in
    // the order they occur, and the last; plus the nearest value beyond each edge of the scale, so
    // lines leaving the canvas stay as they are. Views with few values per column get the plain points.
    //
    // The result is kept: while the view and the channel's older values stay as they are, the next
    // call only redoes the newest column and adds the columns of the values that arrived since.
    const QVector<QPointF> &visiblePoints(const QwtScaleMap &xMap) const;

private:
    const ScopeChannel *m_channel;
    qint64 m_end = 0; // one past the last index shown
    bool m_shown = false;

    // What the kept points were made from, and where their last column starts (as a sample index and
    // as a position in m_points): that column may still grow, the ones before it are final.
    struct Cache
    {
        bool valid = false;
        double s1 = 0, s2 = 0, p1 = 0, p2 = 0;
        quint64 generation = 0;
        qint64 first = 0;
        qint64 end = 0;
        qint64 b = -1; // last index taken
        qint64 tailIndex = 0;
        int tailPosition = 0;
    };
    mutable Cache m_cache;
    mutable QVector<QPointF> m_points;
};

// A curve that draws its ScopeSeriesData through the reduced points of the current view, so a replot
// costs in proportion to the canvas width instead of the history length.
class ScopeCurve : public QwtPlotCurve
{
public:
    explicit ScopeCurve(ScopeSeriesData *data);
    ~ScopeCurve() override;

    ScopeSeriesData *scopeData() const { return m_data; }

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;

private:
    ScopeSeriesData *m_data;      // owned by the base class
    QwtPlotCurve *m_painterCurve; // draws the reduced points with this curve's settings
    mutable QVector<QPointF> m_points;
};
