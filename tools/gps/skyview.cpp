// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/skyview.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

// The talkers in the order they are drawn and listed; the combined GN last.
const char *const kOrder[] = {"GP", "GL", "GA", "GB", "BD", "GQ", "QZ", "GI", "GN"};

// Position in kOrder, or 9 (one past GN) for any other talker, so unknown talkers sort after GN.
int talkerRank(const QString &talker)
{
    for (int i = 0; i < int(std::size(kOrder)); ++i)
        if (talker == QLatin1String(kOrder[i]))
            return i;
    return int(std::size(kOrder));
}

// This is also the space between the plot and the bars, twice over.
constexpr int kMargin = 14; // room for N, E, S, W around the rim
// Sets the SNR that fills a whole bar. At 30, a bar is half of its full width.
constexpr int kMaxSnr = 60; // a full bar; stronger signals are clipped

} // namespace

GpsSkyView::GpsSkyView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Keeps one list per talker and signal. A later cycle for the same pair overwrites the earlier
// one, while other signals of the same talker stay.
void GpsSkyView::setCycle(const QString &talker, const QString &signal,
                          const QVector<GpsSatellite> &satellites)
{
    m_cycles[talker + signal] = satellites;
    update();
}

void GpsSkyView::clear()
{
    m_cycles.clear();
    update();
}

// Merges all signals of one talker. The first two characters of each key give back the talker,
// because keys are talker + signal. A PRN seen on several signals keeps the highest SNR. It takes
// the position from a later signal only while the stored elevation is still negative. The search
// is linear per satellite.
QList<GpsSkyView::Shown> GpsSkyView::shown() const
{
    QList<Shown> list;
    for (auto c = m_cycles.cbegin(); c != m_cycles.cend(); ++c) {
        const QString talker = c.key().left(2);
        for (const GpsSatellite &s : c.value()) {
            auto same = std::find_if(list.begin(), list.end(), [&](const Shown &x) {
                return x.talker == talker && x.satellite.prn == s.prn;
            });
            if (same == list.end()) {
                list.append({talker, s});
                continue;
            }
            same->satellite.snr = qMax(same->satellite.snr, s.snr);
            if (same->satellite.elevation < 0) {
                same->satellite.elevation = s.elevation;
                same->satellite.azimuth = s.azimuth;
            }
        }
    }
    // Sorts by the rank in kOrder first and by PRN within a talker. For example, GP 12 comes
    // before GP 30, which comes before GL 5.
    std::sort(list.begin(), list.end(), [](const Shown &a, const Shown &b) {
        const int ra = talkerRank(a.talker), rb = talkerRank(b.talker);
        return ra != rb ? ra < rb : a.satellite.prn < b.satellite.prn;
    });
    return list;
}

QRectF GpsSkyView::plotRect() const
{
    // The square is capped at two thirds of the width so the bars have room. At 600x300: min(300,
    // 400) - 28 = 272, placed at top (300 - 272) / 2 = 14. A widget too small for the margins
    // gives a side of 0.
    const qreal side = qMax(0, qMin(height(), width() * 2 / 3) - 2 * kMargin);
    return QRectF(kMargin, (height() - side) / 2, side, side);
}

QPointF GpsSkyView::skyPoint(const QRectF &plot, int azimuth, int elevation)
{
    // The radius shrinks linearly with elevation: 90° gives the centre, 0° the rim and 45° half
    // the radius. Sine on x and minus cosine on y put azimuth 0 at the top and 90 at the right.
    const qreal r = plot.width() / 2 * (90 - elevation) / 90.0;
    const qreal a = qDegreesToRadians(qreal(azimuth));
    return plot.center() + QPointF(r * qSin(a), -r * qCos(a));
}

QColor GpsSkyView::talkerColor(const QString &talker)
{
    // Two talkers share a colour for BeiDou (GB, BD) and two for QZSS (GQ, QZ). GN, at rank 8, and
    // unknown talkers fall to grey.
    switch (talkerRank(talker)) {
    case 0:
        return QColor(0x2e, 0x7d, 0x32); // GPS
    case 1:
        return QColor(0xc6, 0x28, 0x28); // GLONASS
    case 2:
        return QColor(0x15, 0x65, 0xc0); // Galileo
    case 3:
    case 4:
        return QColor(0xef, 0x6c, 0x00); // BeiDou
    case 5:
    case 6:
        return QColor(0x6a, 0x1b, 0x9a); // QZSS
    case 7:
        return QColor(0x6d, 0x4c, 0x41); // NavIC
    default:
        return QColor(0x61, 0x61, 0x61);
    }
}

void GpsSkyView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const QPointF c = plot.center();
    const qreal radius = plot.width() / 2;

    // The horizon, 30° and 60° of elevation, and the four directions.
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1));
    for (int el : {0, 30, 60})
        p.drawEllipse(c, radius * (90 - el) / 90, radius * (90 - el) / 90);
    p.drawLine(QPointF(c.x(), plot.top()), QPointF(c.x(), plot.bottom()));
    p.drawLine(QPointF(plot.left(), c.y()), QPointF(plot.right(), c.y()));
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    const QString names[] = {tr("北"), tr("东"), tr("南"), tr("西")};
    for (int i = 0; i < 4; ++i) {
        // The direction letters are placed on the rim of a square widened by 7 px on each side, so
        // they sit just outside the horizon circle. The order 0, 90, 180, 270 matches the order of
        // names.
        const QPointF at =
            skyPoint(plot.adjusted(-kMargin / 2, -kMargin / 2, kMargin / 2, kMargin / 2), i * 90, 0);
        const QRectF box(at.x() - kMargin, at.y() - kMargin / 2, 2 * kMargin, kMargin);
        p.drawText(box, Qt::AlignCenter, names[i]);
    }

    const QList<Shown> list = shown();
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    const qreal dot = 9;
    for (const Shown &s : list) {
        // A satellite with an unknown (negative) elevation or azimuth gets no dot but still gets a
        // row in the bar list.
        if (s.satellite.elevation < 0 || s.satellite.azimuth < 0)
            continue;
        const QPointF at = skyPoint(plot, s.satellite.azimuth, s.satellite.elevation);
        p.setPen(Qt::NoPen);
        p.setBrush(talkerColor(s.talker));
        p.drawEllipse(at, dot / 2, dot / 2);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(at + QPointF(dot / 2 + 1, 4), QString::number(s.satellite.prn));
    }

    // A bar per satellite, in the order listed; no bar for an empty SNR.
    const QRectF bars(plot.right() + 2 * kMargin, 4, width() - plot.right() - 2 * kMargin - 4, height() - 8);
    // Nothing more is drawn with no satellites, or with too little width left for a label and a
    // bar.
    if (list.isEmpty() || bars.width() < 40)
        return;
    // Rows are at most 14 px high and shrink so every satellite fits. For example, 40 satellites
    // in 292 px get 7.3 px each.
    const qreal row = qMin<qreal>(14, bars.height() / list.size());
    const qreal labelWidth = 44;
    for (int i = 0; i < list.size(); ++i) {
        const Shown &s = list[i];
        const QRectF line(bars.left(), bars.top() + i * row, bars.width(), row);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(line.left(), line.top(), labelWidth, row), Qt::AlignVCenter | Qt::AlignLeft,
                   s.talker + QString::number(s.satellite.prn));
        // A negative SNR keeps its label but gets no bar and no number.
        if (s.satellite.snr < 0)
            continue;
        // Leaves 44 px for the label on the left and 22 px for the number on the right. The bar
        // width is then scaled: full * min(snr, 60) / 60.
        const qreal full = line.width() - labelWidth - 22;
        const qreal w = full * qMin(s.satellite.snr, kMaxSnr) / kMaxSnr;
        p.fillRect(QRectF(line.left() + labelWidth, line.top() + 1, w, qMax<qreal>(1, row - 2)),
                   talkerColor(s.talker));
        p.drawText(QRectF(line.left() + labelWidth + w + 2, line.top(), 22, row),
                   Qt::AlignVCenter | Qt::AlignLeft, QString::number(s.satellite.snr));
    }
}
