#include "tools/car/carscopepage.h"
#include "ui_carscopepage.h"

#include <QEvent>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_div.h>

#include "tools/car/scopelayout.h"
#include "tools/car/scopesamples.h"
#include "tools/car/scopeseries.h"

namespace {

const QColor kChannelColours[] = {
    QColor(255, 0, 0),   QColor(0, 85, 255), QColor(100, 100, 0), QColor(0, 170, 0),
    QColor(255, 0, 127), QColor(85, 0, 127), QColor(170, 255, 0), QColor(255, 170, 0),
};

const char *const kTypeNames[] = {"int8_t",  "uint8_t",  "int16_t", "uint16_t",
                                  "int32_t", "uint32_t", "float",   "double"};

} // namespace

CarScopePage::CarScopePage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CarScopePage)
{
    ui->setupUi(this);
    ui->car_ware_type->clear();
    for (int code = 0; code < 8; ++code)
        ui->car_ware_type->addItem(QString::fromLatin1(kTypeNames[code]), code);
    m_settings = readSettings();
    setPortControls(false);
    setupPlot();
}

CarScopePage::~CarScopePage()
{
    // The curves read the channels: take them off the plot before the channels go.
    for (ScopeCurve *c : m_curves)
        delete c;
    delete ui;
}

int CarScopePage::sampleSize(int type)
{
    return scope::sampleSize(type);
}

ScopeSettings CarScopePage::readSettings() const
{
    ScopeSettings s;
    s.waveCount = ui->car_ware_num->value();
    s.waveType = ui->car_ware_type->currentData().toInt();
    return s;
}

void CarScopePage::captureSettings()
{
    m_settings = readSettings();
}

int CarScopePage::frameLength() const
{
    return m_settings.waveCount * sampleSize(m_settings.waveType);
}

void CarScopePage::setPortControls(bool open)
{
    ui->car_ware_num->setEnabled(!open);
    ui->car_ware_type->setEnabled(!open);
    QCheckBox *const boxes[] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk, ui->car_wave4_chk,
                                ui->car_wave5_chk, ui->car_wave6_chk, ui->car_wave7_chk, ui->car_wave8_chk};
    QLineEdit *const swatches[] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                   ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    for (int i = 0; i < kChannels; ++i) {
        boxes[i]->setVisible(m_settings.waveCount >= i + 1);
        swatches[i]->setVisible(m_settings.waveCount >= i + 1);
    }
}

QwtPlot *CarScopePage::plot() const
{
    return ui->car_scope;
}

QwtPlotCurve *CarScopePage::curve(int i) const
{
    return m_curves[i];
}

void CarScopePage::setupPlot()
{
    QwtPlot *plot = ui->car_scope;
    plot->setAutoReplot(true);
    plot->setCanvasBackground(Qt::white);
    scopeAlignCanvasToScales(plot);
    plot->setAxisScale(QwtPlot::xBottom, 0, 100);

    m_grid = new QwtPlotGrid;
    m_grid->enableX(true);
    m_grid->enableY(true);
    m_grid->enableXMin(true);
    m_grid->enableYMin(true);
    m_grid->setMajorPen(Qt::gray, 0, Qt::DotLine);
    m_grid->setMinorPen(Qt::gray, 0, Qt::DotLine);
    m_grid->attach(plot);

    m_marker = new QwtPlotMarker;
    m_marker->setLineStyle(QwtPlotMarker::Cross);
    m_marker->setValue(0, 0);
    m_marker->setLinePen(Qt::gray, 0, Qt::DashLine);
    m_marker->attach(plot);

    for (int i = 0; i < kChannels; ++i) {
        m_series[i] = new ScopeSeriesData(&m_channels[i]);
        m_series[i]->update(m_visible[i]);
        m_curves[i] = new ScopeCurve(m_series[i]);
        m_curves[i]->setTitle(QwtText());
        m_curves[i]->setStyle(QwtPlotCurve::Lines);
        m_curves[i]->setPen(kChannelColours[i], 0, Qt::SolidLine);
        m_curves[i]->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        m_curves[i]->setPaintAttribute(QwtPlotCurve::ClipPolygons, false);
        m_curves[i]->attach(plot);
    }

    m_magnifier = new QwtPlotMagnifier(plot->canvas());
    m_panner = new QwtPlotPanner(plot->canvas());
    // Installed after the magnifier and the panner, so it sees their input first and can bring the
    // axes up to date before they read them.
    plot->canvas()->installEventFilter(this);
}

void CarScopePage::car_add_samples(const char *payload)
{
    const qint64 x = m_frames++;
    for (int i = 0; i < m_settings.waveCount && i < kChannels; ++i)
        m_channels[i].append(scope::decodeSample(payload, m_settings.waveType, i));
    car_update_curves(m_settings.waveCount);

    if (ui->car_ware_autox->isChecked()) {
        const QwtScaleDiv &div = ui->car_scope->axisScaleDiv(QwtPlot::xBottom);
        const double lower = div.lowerBound();
        const double upper = div.upperBound();
        if (x > upper || x < lower)
            ui->car_scope->setAxisScale(QwtPlot::xBottom, double(x), double(x) + (upper - lower));
    }
}

void CarScopePage::car_update_curves(int n)
{
    for (int i = 0; i < n && i < kChannels; ++i)
        m_series[i]->update(m_visible[i]);
    scheduleReplot();
}

void CarScopePage::scheduleReplot()
{
    // Frames arrive in bursts (a whole poll's worth at once); one replot after the burst draws the
    // same picture as one per frame.
    if (m_replotPending)
        return;
    m_replotPending = true;
    QTimer::singleShot(0, this, &CarScopePage::flushReplot);
}

void CarScopePage::flushReplot()
{
    if (!m_replotPending)
        return;
    m_replotPending = false;
    ui->car_scope->replot();
}

bool CarScopePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->car_scope->canvas()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            flushReplot();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CarScopePage::channelToggled(int index, int state)
{
    m_visible[index] = state == Qt::Checked;
    car_update_curves(m_settings.waveCount);
}

void CarScopePage::on_car_wave1_chk_stateChanged(int state)
{
    channelToggled(0, state);
}

void CarScopePage::on_car_wave2_chk_stateChanged(int state)
{
    channelToggled(1, state);
}

void CarScopePage::on_car_wave3_chk_stateChanged(int state)
{
    channelToggled(2, state);
}

void CarScopePage::on_car_wave4_chk_stateChanged(int state)
{
    channelToggled(3, state);
}

void CarScopePage::on_car_wave5_chk_stateChanged(int state)
{
    channelToggled(4, state);
}

void CarScopePage::on_car_wave6_chk_stateChanged(int state)
{
    channelToggled(5, state);
}

void CarScopePage::on_car_wave7_chk_stateChanged(int state)
{
    channelToggled(6, state);
}

void CarScopePage::on_car_wave8_chk_stateChanged(int state)
{
    channelToggled(7, state);
}

void CarScopePage::scaleAxis(int axis, double factor)
{
    // The left axis may still follow the data: bring it up to date before reading its bounds.
    flushReplot();
    const QwtScaleDiv &div = ui->car_scope->axisScaleDiv(axis);
    const double lower = div.lowerBound();
    ui->car_scope->setAxisScale(axis, lower, lower + factor * (div.upperBound() - lower));
}

void CarScopePage::on_car_y_zoomin_clicked()
{
    scaleAxis(QwtPlot::yLeft, 0.5);
}

void CarScopePage::on_car_y_zoomout_clicked()
{
    scaleAxis(QwtPlot::yLeft, 2.0);
}

void CarScopePage::on_car_x_zoomin_clicked()
{
    scaleAxis(QwtPlot::xBottom, 0.5);
}

void CarScopePage::on_car_x_zoomout_clicked()
{
    scaleAxis(QwtPlot::xBottom, 2.0);
}

void CarScopePage::on_car_y_tozero_clicked()
{
    flushReplot();
    const QwtScaleDiv &div = ui->car_scope->axisScaleDiv(QwtPlot::yLeft);
    ui->car_scope->setAxisScale(QwtPlot::yLeft, 0, div.upperBound() - div.lowerBound());
}

void CarScopePage::on_car_ware_clear_clicked()
{
    for (ScopeChannel &c : m_channels)
        c.clear();
    m_frames = 0;
    car_update_curves(kChannels);
}
