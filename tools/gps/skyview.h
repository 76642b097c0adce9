// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/nmeadecoder.h"

#include <QColor>
#include <QMap>
#include <QWidget>

// The satellites a receiver reports in its GSV cycles: a polar plot of the sky (north up, the zenith
// in the centre, the horizon on the rim) with each satellite's PRN in its constellation's colour,
// and beside it a bar per satellite for its signal-to-noise ratio. It is fed the decoder's finished
// cycles and knows nothing of the decoder.
class GpsSkyView : public QWidget
{
    Q_OBJECT
public:
    explicit GpsSkyView(QWidget *parent = nullptr);

    // The latest cycle of one talker and signal replaces the one before it.
    void setCycle(const QString &talker, const QString &signal, const QVector<GpsSatellite> &satellites);
    void clear();

    struct Shown
    {
        QString talker;
        GpsSatellite satellite;
    };
    // What is drawn: per talker the satellites of its cycles, one entry per PRN (the strongest
    // signal's SNR), talkers in a fixed order, PRNs ascending.
    QList<Shown> shown() const;

    // Where the plot goes in the widget: a square at the left, as high as the widget allows.
    QRectF plotRect() const;
    // The point of a satellite in a plot: the distance from the centre grows from the zenith (90°)
    // to the rim (0°), the angle runs clockwise from north.
    static QPointF skyPoint(const QRectF &plot, int azimuth, int elevation);
    static QColor talkerColor(const QString &talker);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMap<QString, QVector<GpsSatellite>> m_cycles; // by talker + signal ID
};
