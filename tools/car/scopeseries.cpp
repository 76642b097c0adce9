// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/scopeseries.h"

#include <cmath>

ScopeSeriesData::ScopeSeriesData(const ScopeChannel *channel)
    : m_channel(channel)
{
}

void ScopeSeriesData::update(bool shown)
{
    m_shown = shown;
    m_end = m_channel->count();
}

size_t ScopeSeriesData::size() const
{
    if (!m_shown)
        return 0;
    return size_t(qMax<qint64>(0, m_end - m_channel->firstIndex()));
}

QPointF ScopeSeriesData::sample(size_t i) const
{
    const qint64 k = m_channel->firstIndex() + qint64(i);
    return QPointF(double(k), m_channel->value(k));
}

QRectF ScopeSeriesData::boundingRect() const
{
    const qint64 first = m_channel->firstIndex();
    if (size() == 0)
        return QRectF(1.0, 1.0, -2.0, -2.0);
    const ScopeChannel::Extremes e = m_channel->extremes(first, m_end - 1);
    if (!e.valid())
        return QRectF(1.0, 1.0, -2.0, -2.0);
    return QRectF(double(first), e.min, double(m_end - 1 - first), e.max - e.min);
}

const QVector<QPointF> &ScopeSeriesData::visiblePoints(const QwtScaleMap &xMap) const
{
    const qint64 first = m_channel->firstIndex();
    const qint64 last = m_end - 1;
    const double s1 = qMin(xMap.s1(), xMap.s2());
    const double s2 = qMax(xMap.s1(), xMap.s2());
    if (size() == 0 || !(std::isfinite(s1) && std::isfinite(s2))) {
        m_cache.valid = false;
        m_points.clear();
        return m_points;
    }
    // The nearest value beyond each edge belongs to the picture: its line runs into the canvas.
    // (Bounds are clamped first so that far-away scales cannot overflow the index.)
    const qint64 a = qMax(first, qint64(std::ceil(qBound(double(first - 1), s1, double(last + 2)))) - 1);
    const qint64 b = qMin(last, qint64(std::floor(qBound(double(first - 2), s2, double(last + 1)))) + 1);

    Cache &c = m_cache;
    const bool sameView = c.valid && c.s1 == xMap.s1() && c.s2 == xMap.s2() && c.p1 == xMap.p1() &&
                          c.p2 == xMap.p2() && c.generation == m_channel->generation() && c.first == first &&
                          m_end >= c.end;
    if (sameView && b == c.b)
        return m_points;
    qint64 k = a;
    if (sameView && c.b >= a && b > c.b) {
        // Only values after c.b arrived: the columns before the last one stand.
        k = c.tailIndex;
        m_points.resize(c.tailPosition);
    } else {
        m_points.clear();
    }
    c.valid = true;
    c.s1 = xMap.s1();
    c.s2 = xMap.s2();
    c.p1 = xMap.p1();
    c.p2 = xMap.p2();
    c.generation = m_channel->generation();
    c.first = first;
    c.end = m_end;
    c.b = b;
    c.tailIndex = k;
    c.tailPosition = m_points.size();
    if (a > b)
        return m_points;

    const double columns = qMax(1.0, std::fabs(xMap.p2() - xMap.p1()));
    auto addPoint = [&](qint64 i) { m_points.append(QPointF(double(i), m_channel->value(i))); };
    if (s2 - s1 <= columns * kReduceAbove || xMap.sDist() == 0.0) {
        for (; k <= b; ++k) {
            c.tailIndex = k;
            c.tailPosition = m_points.size();
            addPoint(k);
        }
        return m_points;
    }

    // Columns are centred on whole canvas coordinates, [c - 0.5, c + 0.5): that is where Qt's
    // rasteriser puts a near-vertical stroke's ink, so reducing per such column leaves the painted
    // pixels (nearly) as all points would paint them; columns starting at whole coordinates cut
    // through the ink and lose up to a sample-to-sample step at the tips.
    const bool increasing = xMap.p2() >= xMap.p1();
    auto column = [&](qint64 i) {
        const double p = xMap.transform(double(i)) + 0.5;
        return increasing ? std::floor(p) : -std::floor(p);
    };
    while (k <= b) {
        const double col = column(k);
        // First guess from the inverse map, then correct it against the forward map, which is what
        // the painter will use.
        const double guess = xMap.invTransform((increasing ? col + 1 : -col) - 0.5);
        qint64 end = std::isfinite(guess) ? qint64(std::floor(qBound(double(k), guess, double(b)))) : k;
        end = qBound(k, end, b);
        while (end > k && column(end) > col)
            --end;
        while (end < b && column(end + 1) <= col)
            ++end;
        c.tailIndex = k;
        c.tailPosition = m_points.size();
        addPoint(k);
        if (end > k) {
            const ScopeChannel::Extremes e = m_channel->extremes(k, end);
            if (e.valid()) {
                const qint64 lowFirst = qMin(e.minIndex, e.maxIndex);
                const qint64 highFirst = qMax(e.minIndex, e.maxIndex);
                if (lowFirst != k && lowFirst != end)
                    addPoint(lowFirst);
                if (highFirst != lowFirst && highFirst != k && highFirst != end)
                    addPoint(highFirst);
            }
            addPoint(end);
        }
        k = end + 1;
    }
    return m_points;
}

ScopeCurve::ScopeCurve(ScopeSeriesData *data)
    : m_data(data)
    , m_painterCurve(new QwtPlotCurve)
{
    setData(data);
}

ScopeCurve::~ScopeCurve()
{
    delete m_painterCurve;
}

void ScopeCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    const QVector<QPointF> &points = m_data->visiblePoints(xMap);
    if (points.isEmpty())
        return;
    // The helper curve is drawn with this curve's look; it is never attached, so changing it here
    // triggers nothing.
    m_painterCurve->setPen(pen());
    m_painterCurve->setBrush(brush());
    m_painterCurve->setStyle(style());
    m_painterCurve->setBaseline(baseline());
    m_painterCurve->setOrientation(orientation());
    for (auto a : {ClipPolygons, FilterPoints, MinimizeMemory, ImageBuffer})
        m_painterCurve->setPaintAttribute(a, testPaintAttribute(a));
    for (auto a : {Inverted, Fitted})
        m_painterCurve->setCurveAttribute(a, testCurveAttribute(a));
    m_painterCurve->setRenderHint(RenderAntialiased, testRenderHint(RenderAntialiased));
    m_painterCurve->setSamples(points);
    m_painterCurve->drawSeries(painter, xMap, yMap, canvasRect, 0, -1);
}
