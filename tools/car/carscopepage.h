// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "tools/car/carsavepath.h"
#include "tools/car/carsettings.h"
#include "tools/car/scopeaxis.h"
#include "tools/car/scopefft.h"
#include "tools/car/scopehistory.h"
#include "tools/car/scopetrigger.h"
#include "tools/car/textlinereader.h"

class QLineEdit;
class QwtPlot;
class QwtPlotPicker;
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
class SettingsGroup;

// The smart-car tab's virtual oscilloscope: up to eight channels of numbers from sample frames, or
// from lines of text as boards print them.
//
// Every sample since the last clear is kept (up to ScopeChannel's capacity per channel), but a replot
// only draws what the canvas can show: each curve is fed per pixel column with the first, lowest,
// highest and last value, taken from a summary pyramid that is kept up to date as samples arrive.
//
// Paused, the curves keep the ends they had and the axes stand still while frames go on into the
// history; resuming brings the axes to where auto-track would have taken them. The read-out next to
// the pointer and the reference marker read the values the curves show.
class CarScopePage : public QWidget
{
    Q_OBJECT
public:
    explicit CarScopePage(QWidget *parent = nullptr);
    ~CarScopePage() override;

    // Bytes per value for the type codes 0..7 of car_ware_type; 0 for an unknown code.
    static int sampleSize(int type);

    // Taken when the port opens: the channel count and the sample type of the frames to come. With
    // textLines the stream to come is lines of text instead: the channels are as many as the lines
    // give values to, their values doubles, and the names the lines give become their captions.
    void captureSettings(bool textLines = false);
    bool readsTextLines() const { return m_textLines; }
    // The settings as the form shows them now.
    ScopeSettings readSettings() const;
    int waveCount() const { return m_settings.waveCount; }
    int waveType() const { return m_settings.waveType; }
    // Payload length of a sample frame under the captured settings.
    int frameLength() const;

    // Registers what the page keeps between runs, in the tab's group.
    void remember(const SettingsGroup &group);

    // Settings are editable only while the port is closed; channel N's swatch and box show only
    // when the captured count reaches N.
    void setPortControls(bool open);

    // One sample frame: frameLength() bytes, channel 1 first, little-endian.
    void car_add_samples(const char *payload);
    // A chunk of a text-line stream, cut anywhere: every line it completes is one sample.
    void car_add_text(const QByteArray &chunk);
    // Lines of the text stream skipped since the port opened (no number, or too long).
    qint64 skippedLines() const { return m_reader.skippedLines(); }
    // Bytes of a text line still arriving.
    qsizetype textBuffered() const { return m_reader.buffered(); }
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

    // The folder the save dialogs start in; the tab shares its own with the page.
    void setSavePath(CarSavePath *path) { m_savePath = path; }
    // Clears the history and bounds every channel to about this many values.
    void setHistoryCapacity(qint64 values);

    bool isPaused() const { return m_paused; }
    // Sample index under a point of the canvas (the nearest whole index).
    qint64 indexAt(const QPoint &canvasPos) const;
    // The read-out for the pointer at a point of the canvas, as rich text.
    QString readoutText(const QPoint &canvasPos) const;
    // The x axis as the rate box sets it: sample numbers, or seconds.
    ScopeAxis axis() const { return m_axis; }
    // Fills the statistics table for the span the x axis shows now.
    void refreshStatistics();
    // Refreshes of the statistics table since the page was made.
    int statisticsRefreshes() const { return m_statsRefreshes; }
    const ScopeTrigger &trigger() const { return m_trigger; }
    // What the plot shows: the channels over x, their spectra, or one channel against another.
    enum class View { Time, Spectrum, Xy };
    View view() const { return m_view; }
    // The curve of spectrum channel i, or of the XY view (i = 0 there).
    QwtPlotCurve *viewCurve(int i) const { return m_view == View::Xy ? m_xyCurve : m_spectrumCurves[i]; }
    // Index of the reference marker, or -1 while none is placed.
    qint64 markerIndex() const { return m_markerIndex; }
    // Index of cursor B (Shift+click), or -1 while none is placed; the marker is cursor A.
    qint64 cursorBIndex() const { return m_cursorB; }

    // Writes the whole history to a CSV file a slice at a time from the event loop; csvExportFinished
    // tells the outcome. Does nothing while an export runs.
    void exportCsv(const QString &path);
    bool isExporting() const { return m_export != nullptr; }
    // Saves the plot as shown; the extension (png, svg, pdf) picks the format.
    bool exportImage(const QString &path);

signals:
    // written: the file is complete at its path (otherwise nothing was left there).
    void csvExportFinished(bool written);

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
    void on_car_scope_pause_toggled(bool paused);
    void on_car_scope_export_csv_clicked();
    void on_car_scope_export_image_clicked();
    void exportSlice();
    void on_car_scope_measureToggle_toggled(bool shown);
    void on_car_scope_rateBox_valueChanged(double rate);
    void on_car_scope_fftButton_toggled(bool on);
    void on_car_scope_xyButton_toggled(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kChannels = 8;

    void setupPlot();
    // Appends one sample of n values (channel 1 first) at the next x, without drawing it.
    void recordSample(const double *values, int n);
    // Shows (or, paused, keeps for later) the samples recorded from x = first on.
    void samplesRecorded(qint64 first);
    // Channel N's swatch and box show while the captured count reaches N.
    void showChannelWidgets();
    void showSkippedLines();
    // The plot has been drawn anew or its x span changed: the statistics follow, at most every
    // kStatsIntervalMs.
    void requestStatistics();
    // The trigger boxes as they stand now go to the trigger.
    void triggerSettingsChanged();
    // Moves the view as the trigger says after new samples; false when it leaves the view alone.
    bool followTrigger();
    void setView(View view);
    // The spectra of the shown channels over the x span the time view showed.
    void drawSpectrum();
    // The chosen X channel against the Y one over that span, on equal scales.
    void drawXy();
    void channelToggled(int index, int state);
    void scaleAxis(int axis, double factor);
    void scheduleReplot();
    QLineEdit *swatch(int channel) const;
    QString caption(int channel) const;
    bool holds(int channel, qint64 index) const;
    void placeMarker(qint64 index);
    void placeCursorB(qint64 index);
    // Takes both cursors away.
    void removeMarker();
    enum class ExportEnd { Written, Cancelled, WriteFailed, DataLost };
    void finishExport(ExportEnd end);

    Ui::CarScopePage *ui;
    ScopeChannel m_channels[kChannels];
    ScopeCurve *m_curves[kChannels] = {};
    ScopeSeriesData *m_series[kChannels] = {};
    bool m_visible[kChannels] = {true, true, true, true, true, true, true, true};
    qint64 m_frames = 0;
    ScopeSettings m_settings; // of the last open
    bool m_textLines = false; // the stream of this open is text lines
    TextLineReader m_reader;
    std::vector<TextLineReader::Sample> m_textSamples; // of the chunk being read
    bool m_replotPending = false;
    QwtPlotGrid *m_grid = nullptr;
    QwtPlotMarker *m_marker = nullptr;
    QwtPlotMagnifier *m_magnifier = nullptr;
    QwtPlotPanner *m_panner = nullptr;

    // What the axes would show had the pause not happened; auto-track moves it while paused.
    struct LiveAxes
    {
        double xLower = 0, xUpper = 0;
        bool yAuto = true;
        double yLower = 0, yUpper = 0;
    };
    bool m_paused = false;
    LiveAxes m_live;
    bool m_curvesBehind[kChannels] = {}; // frames arrived while paused

    ScopeAxis m_axis;
    ScopeTrigger m_trigger;
    View m_view = View::Time;
    QwtPlotCurve *m_spectrumCurves[kChannels] = {};
    QwtPlotCurve *m_xyCurve = nullptr;
    ScopeSpectrum m_spectrum;
    LiveAxes m_timeAxes; // the time view's axes while another view is shown
    QElapsedTimer m_triggerClock;
    QwtPlotMarker *m_levelLine = nullptr;
    static constexpr int kStatsIntervalMs = 100;
    QTimer m_statsTimer;
    QElapsedTimer m_statsClock; // since the last refresh
    int m_statsRefreshes = 0;

    QwtPlotPicker *m_readout = nullptr;
    QwtPlotMarker *m_referenceLine = nullptr;
    qint64 m_markerIndex = -1;
    QwtPlotMarker *m_cursorBLine = nullptr;
    qint64 m_cursorB = -1;
    QPoint m_pressPos;

    CarSavePath m_ownSavePath;
    CarSavePath *m_savePath = &m_ownSavePath;
    struct CsvExport;
    std::unique_ptr<CsvExport> m_export;
    std::unique_ptr<CsvExport> m_retiredExport;
};
