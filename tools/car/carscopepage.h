#pragma once

#include <QWidget>

#include "tools/car/carsettings.h"
#include "tools/car/scopehistory.h"

class QwtPlot;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotMarker;
class QwtPlotMagnifier;
class QwtPlotPanner;
class ScopeCurve;
class ScopeSeriesData;

namespace Ui {
class CarScopePage;
}

// The smart-car tab's virtual oscilloscope: up to eight channels of numbers from sample frames.
//
// Every sample since the last clear is kept (up to ScopeChannel's capacity per channel), but a replot
// only draws what the canvas can show: each curve is fed per pixel column with the first, lowest,
// highest and last value, taken from a summary pyramid that is kept up to date as samples arrive.
class CarScopePage : public QWidget
{
    Q_OBJECT
public:
    explicit CarScopePage(QWidget *parent = nullptr);
    ~CarScopePage() override;

    // Bytes per value for the type codes 0..7 of car_ware_type; 0 for an unknown code.
    static int sampleSize(int type);

    // Taken when the port opens: the channel count and the sample type of the frames to come.
    void captureSettings();
    // The settings as the form shows them now.
    ScopeSettings readSettings() const;
    int waveCount() const { return m_settings.waveCount; }
    int waveType() const { return m_settings.waveType; }
    // Payload length of a sample frame under the captured settings.
    int frameLength() const;

    // Settings are editable only while the port is closed; channel N's swatch and box show only
    // when the captured count reaches N.
    void setPortControls(bool open);

    // One sample frame: frameLength() bytes, channel 1 first, little-endian.
    void car_add_samples(const char *payload);
    // Hands the current data to the curves of channels 0..n-1 (hidden channels get nothing).
    void car_update_curves(int n);

    // Frames taken since the last clear: the x value of the next sample.
    qint64 sampleCount() const { return m_frames; }
    const ScopeChannel &channel(int i) const { return m_channels[i]; }
    QwtPlot *plot() const;
    QwtPlotCurve *curve(int i) const;
    ScopeSeriesData *series(int i) const { return m_series[i]; }

    // Replots that were put off to coalesce frames happen here at once (also run from the event loop).
    void flushReplot();

private slots:
    void on_car_wave1_chk_stateChanged(int state);
    void on_car_wave2_chk_stateChanged(int state);
    void on_car_wave3_chk_stateChanged(int state);
    void on_car_wave4_chk_stateChanged(int state);
    void on_car_wave5_chk_stateChanged(int state);
    void on_car_wave6_chk_stateChanged(int state);
    void on_car_wave7_chk_stateChanged(int state);
    void on_car_wave8_chk_stateChanged(int state);
    void on_car_y_zoomin_clicked();
    void on_car_y_zoomout_clicked();
    void on_car_x_zoomin_clicked();
    void on_car_x_zoomout_clicked();
    void on_car_y_tozero_clicked();
    void on_car_ware_clear_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kChannels = 8;

    void setupPlot();
    void channelToggled(int index, int state);
    void scaleAxis(int axis, double factor);
    void scheduleReplot();

    Ui::CarScopePage *ui;
    ScopeChannel m_channels[kChannels];
    ScopeCurve *m_curves[kChannels] = {};
    ScopeSeriesData *m_series[kChannels] = {};
    bool m_visible[kChannels] = {true, true, true, true, true, true, true, true};
    qint64 m_frames = 0;
    ScopeSettings m_settings; // of the last open
    bool m_replotPending = false;
    QwtPlotGrid *m_grid = nullptr;
    QwtPlotMarker *m_marker = nullptr;
    QwtPlotMagnifier *m_magnifier = nullptr;
    QwtPlotPanner *m_panner = nullptr;
};
