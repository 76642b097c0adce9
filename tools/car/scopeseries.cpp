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

void ScopeSeriesData::visiblePoints(const QwtScaleMap &xMap, QVector<QPointF> &out) const
{
    out.clear();
    if (size() == 0)
        return;
    const qint64 first = m_channel->firstIndex();
    const qint64 last = m_end - 1;
    const double s1 = qMin(xMap.s1(), xMap.s2());
    const double s2 = qMax(xMap.s1(), xMap.s2());
    if (!(std::isfinite(s1) && std::isfinite(s2)))
        return;
    // The nearest value beyond each edge belongs to the picture: its line runs into the canvas.
    const qint64 a = qMax(first, qint64(std::ceil(qMax(s1, double(first - 1)))) - 1);
    const qint64 b = qMin(last, qint64(std::floor(qMin(s2, double(last + 1)))) + 1);
    if (a > b)
        return;
    const double columns = qMax(1.0, std::fabs(xMap.p2() - xMap.p1()));
    auto addPoint = [&](qint64 k) { out.append(QPointF(double(k), m_channel->value(k))); };
    if (s2 - s1 <= columns * kReduceAbove || xMap.sDist() == 0.0) {
        out.reserve(int(b - a + 1));
        for (qint64 k = a; k <= b; ++k)
            addPoint(k);
        return;
    }

    const bool increasing = xMap.p2() >= xMap.p1();
    auto column = [&](qint64 k) {
        const double p = xMap.transform(double(k));
        return increasing ? std::floor(p) : -std::floor(p);
    };
    out.reserve(int(4 * columns) + 8);
    qint64 k = a;
    while (k <= b) {
        const double c = column(k);
        // First guess from the inverse map, then correct it against the forward map, which is what
        // the painter will use.
        double guess = xMap.invTransform(increasing ? c + 1 : -c);
        qint64 end = std::isfinite(guess) ? qint64(std::floor(guess)) : k;
        end = qBound(k, end, b);
        while (end > k && column(end) > c)
            --end;
        while (end < b && column(end + 1) <= c)
            ++end;
        addPoint(k);
        if (end > k) {
            const ScopeChannel::Extremes e = m_channel->extremes(k, end);
            if (e.valid()) {
                qint64 lowFirst = qMin(e.minIndex, e.maxIndex);
                qint64 highFirst = qMax(e.minIndex, e.maxIndex);
                if (lowFirst != k && lowFirst != end)
                    addPoint(lowFirst);
                if (highFirst != lowFirst && highFirst != k && highFirst != end)
                    addPoint(highFirst);
            }
            addPoint(end);
        }
        k = end + 1;
    }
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
    m_data->visiblePoints(xMap, m_points);
    if (m_points.isEmpty())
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
    m_painterCurve->setSamples(m_points);
    m_painterCurve->drawSeries(painter, xMap, yMap, canvasRect, 0, -1);
}
