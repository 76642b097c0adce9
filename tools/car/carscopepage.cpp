// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carscopepage.h"
#include "ui_carscopepage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QtConcurrent>

#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/dialogs.h"
#include "common/filepaths.h"
#include "common/filesave.h"
#include "common/settingsstore.h"
#include "tools/car/carexport.h"
#include "tools/car/scopelayout.h"
#include "tools/car/scopesamples.h"
#include "tools/car/scopeseries.h"
#include "tools/car/scopestats.h"

namespace {

// Indexed by channel. The same colour marks a channel's curve, its spectrum curve, its readout
// swatch and its statistics row.
const QColor kChannelColours[] = {
    QColor(255, 0, 0),   QColor(0, 85, 255), QColor(100, 100, 0), QColor(0, 170, 0),
    QColor(255, 0, 127), QColor(85, 0, 127), QColor(170, 255, 0), QColor(255, 170, 0),
};

// The channels' names as the form gives them, untranslated.
const char *const kDefaultNames[] = {
    QT_TRANSLATE_NOOP("CarScopePage", "波形1"), QT_TRANSLATE_NOOP("CarScopePage", "波形2"),
    QT_TRANSLATE_NOOP("CarScopePage", "波形3"), QT_TRANSLATE_NOOP("CarScopePage", "波形4"),
    QT_TRANSLATE_NOOP("CarScopePage", "波形5"), QT_TRANSLATE_NOOP("CarScopePage", "波形6"),
    QT_TRANSLATE_NOOP("CarScopePage", "波形7"), QT_TRANSLATE_NOOP("CarScopePage", "波形8"),
};

// Indexed by the type code stored as each combo item's data. readSettings reads that data, not the
// item text.
const char *const kTypeNames[] = {"int8_t",  "uint8_t",  "int16_t", "uint16_t",
                                  "int32_t", "uint32_t", "float",   "double"};

// A slice of the CSV export may hold the window this long; lines are written in batches between
// the checks of the clock.
constexpr qint64 kExportSliceMs = 15;
// The clock is checked only after each batch of this many lines, so one slice may run somewhat
// past kExportSliceMs.
constexpr qint64 kExportBatchLines = 1024;

// Shows next to the pointer whatever the page says about that point. Nothing is drawn while the
// pointer is away from the canvas, and moving it repaints only the text, never the plot.
class ReadoutPicker : public QwtPlotPicker
{
public:
    // No rubber band and the AlwaysOn tracker: only the text follows the pointer, and no selection
    // is made.
    ReadoutPicker(QWidget *canvas, std::function<QString(const QPoint &)> text)
        : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, NoRubberBand, AlwaysOn, canvas)
        , m_text(std::move(text))
    {
        // Without a pen the tracker is not shown at all.
        setTrackerPen(QPen(Qt::black));
    }

protected:
    QwtText trackerText(const QPoint &pos) const override
    {
        // The text is rich text because readoutText builds coloured spans joined with <br>.
        QwtText t(m_text(pos), QwtText::RichText);
        t.setRenderFlags(Qt::AlignLeft | Qt::AlignTop);
        t.setBackgroundBrush(QColor(255, 255, 255, 230));
        return t;
    }

private:
    std::function<QString(const QPoint &)> m_text;
};

// Labels the x axis in the units of a ScopeAxis while the plot keeps sample numbers as x.
class AxisScaleDraw : public QwtScaleDraw
{
public:
    explicit AxisScaleDraw(ScopeAxis axis)
        : m_axis(axis)
    {
    }
    // The plot's value is a sample number; it is converted to axis units before the default
    // formatting.
    QwtText label(double value) const override { return QwtScaleDraw::label(m_axis.x(value)); }

private:
    ScopeAxis m_axis;
};

// A figure of the statistics table: a plain number, empty when there is none.
QString figure(double value)
{
    // Six significant digits. NaN or infinity gives an empty cell.
    return std::isfinite(value) ? QString::number(value, 'g', 6) : QString();
}

// The double spin box as a remembered setting: its value as text.
void addDoubleBox(const SettingsGroup &s, const QString &key, QDoubleSpinBox *box)
{
    // 17 significant digits are enough to write a double back exactly.
    s.add(
        key, box, [box] { return QString::number(box->value(), 'g', 17); },
        [box](const QString &text) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            // Written as !(v >= min && v <= max) so that NaN, which compares false with
            // everything, is rejected too.
            if (!ok || !(v >= box->minimum() && v <= box->maximum()))
                return QStringLiteral("not a number in [%1, %2]").arg(box->minimum()).arg(box->maximum());
            box->setValue(v);
            // An empty string means the stored text was accepted; any other string is the reason
            // it was not.
            return QString();
        });
}

} // namespace

struct CarScopePage::CsvExport
{
    // The background commit holds a raw pointer to this struct's file and failure, so the
    // destructor waits for it before they go.
    ~CsvExport() { committing.waitForFinished(); }

    QString path;
    // QSaveFile writes to a temporary file and replaces the target only on commit; cancelWriting
    // throws the temporary away.
    QSaveFile file;
    std::unique_ptr<CarExport::ScopeCsvWriter> writer;
    std::unique_ptr<Dialogs::Progress> progress;
    // A real zero timer, not a posted call: other timers and input get their turn between slices.
    QTimer slices;
    // Set while a slice writes, so that a timer tick arriving during that time returns at once.
    bool inSlice = false;
    // Committing syncs the file to disk, which takes long for a large file: it runs off the window's
    // thread, and nothing else touches the file or its failure until it is done.
    QFutureWatcher<bool> committing;
    QString failure; // the system's reason when the file could not be written
};

CarScopePage::CarScopePage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CarScopePage)
{
    ui->setupUi(this);
    ui->car_ware_type->clear();
    // Each item carries its type code as data, so readSettings does not depend on the item order.
    for (int code = 0; code < 8; ++code)
        ui->car_ware_type->addItem(QString::fromLatin1(kTypeNames[code]), code);
    // This runs after the type combo is filled, so waveType is read from a real item.
    m_settings = readSettings();
    setPortControls(false);
    setupPlot();

    // Each column as wide as its header and numbers, the last one taking what is left; a scroll bar
    // only where even that does not fit.
    ui->car_scope_statsTable->horizontalHeader()->setMinimumSectionSize(24);
    ui->car_scope_statsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->car_scope_measurePanel->setVisible(false);
    // Single-shot: requestStatistics arms it with whatever is left of the interval.
    m_statsTimer.setSingleShot(true);
    connect(&m_statsTimer, &QTimer::timeout, this, &CarScopePage::refreshStatistics);
    // Every change of the x scale asks for fresh statistics: zoom, pan, tracking or trigger.
    connect(ui->car_scope->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this,
            &CarScopePage::requestStatistics);

    for (int n = 1; n <= kChannels; ++n) {
        ui->car_scope_triggerChannelBox->addItem(tr("通道%1").arg(n));
        ui->car_scope_xChannelBox->addItem(tr("通道%1").arg(n));
        ui->car_scope_yChannelBox->addItem(tr("通道%1").arg(n));
    }
    // So the XY view starts with two different channels.
    ui->car_scope_yChannelBox->setCurrentIndex(1);
    const auto redrawXy = [this] {
        if (m_view == View::Xy)
            drawXy();
    };
    connect(ui->car_scope_xChannelBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, redrawXy);
    connect(ui->car_scope_yChannelBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, redrawXy);
    m_triggerClock.start();
    const auto changed = [this] { triggerSettingsChanged(); };
    connect(ui->car_scope_triggerModeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(ui->car_scope_triggerChannelBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            changed);
    connect(ui->car_scope_triggerEdgeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(ui->car_scope_triggerLevelBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            changed);
    // Pushes the form's starting trigger values into m_trigger and the level line. It needs
    // setupPlot to have made m_levelLine.
    triggerSettingsChanged();
}

void CarScopePage::triggerSettingsChanged()
{
    ScopeTrigger::Settings t;
    // The combo indices are cast straight to the enums, so the combos' items must be listed in
    // enum order.
    t.mode = ScopeTrigger::Mode(ui->car_scope_triggerModeBox->currentIndex());
    t.channel = ui->car_scope_triggerChannelBox->currentIndex();
    t.edge = ScopeTrigger::Edge(ui->car_scope_triggerEdgeBox->currentIndex());
    t.level = ui->car_scope_triggerLevelBox->value();
    m_trigger.setSettings(t);
    m_levelLine->setYValue(t.level);
    m_levelLine->setVisible(t.mode != ScopeTrigger::Off);
    ui->car_scope->replot();
}

bool CarScopePage::followTrigger()
{
    if (m_trigger.settings().mode == ScopeTrigger::Off)
        return false;
    QwtPlot *plot = ui->car_scope;
    const QwtScaleDiv &div = plot->axisScaleDiv(QwtPlot::xBottom);
    // The trigger is given the span currently shown, so it keeps that width around the point it
    // finds.
    m_trigger.setWidth(div.upperBound() - div.lowerBound());
    // The trigger gets the time from m_triggerClock in milliseconds.
    const ScopeTrigger::View v = m_trigger.update(m_channels, kChannels, m_triggerClock.elapsed());
    if (v.show)
        plot->setAxisScale(QwtPlot::xBottom, v.left, v.right);
    // Single's window is full: the picture stops there while recording goes on.
    if (v.pause)
        ui->car_scope_pause->setChecked(true);
    // Returns true even when nothing moved, so auto-track stays out of the way whenever a trigger
    // mode is set.
    return true;
}

CarScopePage::~CarScopePage()
{
    // An export still running leaves no file behind.
    m_export.reset();
    // The retired export is dropped here too, in case its deferred reset has not run yet.
    m_retiredExport.reset();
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
    // The count and type come from the form, while the port is closed.
    s.waveCount = ui->car_ware_num->value();
    s.waveType = ui->car_ware_type->currentData().toInt();
    return s;
}

void CarScopePage::captureSettings(bool textLines)
{
    m_settings = readSettings();
    m_textLines = textLines;
    if (textLines) {
        // A new stream: channels, names and the skipped count come from its lines.
        m_reader.clear();
        // The count starts at 0 and grows in car_add_text as lines show more channels. Text
        // samples are treated as doubles whatever the form says.
        m_settings.waveCount = 0;
        m_settings.waveType = scope::Double;
    }
    showSkippedLines();
}

int CarScopePage::frameLength() const
{
    // Bytes in one binary frame: channels times sample size. For example, three channels of a
    // 2-byte type make 6.
    return m_settings.waveCount * sampleSize(m_settings.waveType);
}

void CarScopePage::setPortControls(bool open)
{
    // Count and type are locked while the port is open, because frameLength and decoding depend on
    // them.
    ui->car_ware_num->setEnabled(!open);
    ui->car_ware_type->setEnabled(!open);
    showChannelWidgets();
}

void CarScopePage::showChannelWidgets()
{
    QCheckBox *const boxes[] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk, ui->car_wave4_chk,
                                ui->car_wave5_chk, ui->car_wave6_chk, ui->car_wave7_chk, ui->car_wave8_chk};
    QLineEdit *const swatches[] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                   ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    for (int i = 0; i < kChannels; ++i) {
        // A channel's check box and name field are shown only for channels below waveCount.
        boxes[i]->setVisible(m_settings.waveCount >= i + 1);
        swatches[i]->setVisible(m_settings.waveCount >= i + 1);
    }
}

void CarScopePage::remember(const SettingsGroup &s)
{
    QCheckBox *const boxes[] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk, ui->car_wave4_chk,
                                ui->car_wave5_chk, ui->car_wave6_chk, ui->car_wave7_chk, ui->car_wave8_chk};
    QLineEdit *const names[] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    for (int i = 0; i < kChannels; ++i) {
        s.add(QStringLiteral("scopeChannel%1Shown").arg(i + 1), boxes[i]);
        // Names are remembered per channel. The default name is the translated form name, so an
        // untouched name follows the language.
        s.add(QStringLiteral("scopeChannel%1Name").arg(i + 1), names[i],
              SettingsStore::TranslatedText{"CarScopePage", kDefaultNames[i]});
    }
    s.add("scopeChannels", ui->car_ware_num);
    s.add("scopeSampleType", ui->car_ware_type);
    s.add("scopeAutoX", ui->car_ware_autox);
    s.add("scopeMeasurements", ui->car_scope_measureToggle);
    addDoubleBox(s, "scopeSampleRate", ui->car_scope_rateBox);
    s.add("scopeTriggerMode", ui->car_scope_triggerModeBox);
    s.add("scopeXyX", ui->car_scope_xChannelBox);
    s.add("scopeXyY", ui->car_scope_yChannelBox);
    s.add("scopeTriggerChannel", ui->car_scope_triggerChannelBox);
    s.add("scopeTriggerEdge", ui->car_scope_triggerEdgeBox);
    addDoubleBox(s, "scopeTriggerLevel", ui->car_scope_triggerLevelBox);
}

QwtPlot *CarScopePage::plot() const
{
    return ui->car_scope;
}

QwtPlotCurve *CarScopePage::curve(int i) const
{
    // Performs no range check, so i must be in [0, kChannels).
    return m_curves[i];
}

void CarScopePage::setupPlot()
{
    QwtPlot *plot = ui->car_scope;
    plot->setAutoReplot(true);
    plot->setCanvasBackground(Qt::white);
    scopeAlignCanvasToScales(plot);
    // The x axis starts at samples 0 to 100.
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
        // Each series reads its channel through a pointer. That is why the destructor deletes the
        // curves while the channels still exist.
        m_series[i] = new ScopeSeriesData(&m_channels[i]);
        // Whether a series is shown starts from m_visible, before the curve is made.
        m_series[i]->update(m_visible[i]);
        m_curves[i] = new ScopeCurve(m_series[i]);
        m_curves[i]->setTitle(QwtText());
        m_curves[i]->setStyle(QwtPlotCurve::Lines);
        m_curves[i]->setPen(kChannelColours[i], 0, Qt::SolidLine);
        m_curves[i]->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        m_curves[i]->setPaintAttribute(QwtPlotCurve::ClipPolygons, false);
        m_curves[i]->attach(plot);
    }

    m_referenceLine = new QwtPlotMarker;
    m_referenceLine->setLineStyle(QwtPlotMarker::VLine);
    m_referenceLine->setLinePen(QColor(40, 40, 40), 0, Qt::DashDotLine);
    m_referenceLine->setVisible(false);
    m_referenceLine->attach(plot);
    m_cursorBLine = new QwtPlotMarker;
    m_cursorBLine->setLineStyle(QwtPlotMarker::VLine);
    m_cursorBLine->setLinePen(QColor(40, 40, 160), 0, Qt::DashDotLine);
    m_cursorBLine->setVisible(false);
    m_cursorBLine->attach(plot);
    m_levelLine = new QwtPlotMarker;
    m_levelLine->setLineStyle(QwtPlotMarker::HLine);
    m_levelLine->setLinePen(QColor(200, 120, 0), 0, Qt::DashLine);
    m_levelLine->setVisible(false);
    m_levelLine->attach(plot);

    m_magnifier = new QwtPlotMagnifier(plot->canvas());
    m_panner = new QwtPlotPanner(plot->canvas());
    // The readout text comes from readoutText on every pointer move.
    m_readout = new ReadoutPicker(plot->canvas(), [this](const QPoint &pos) { return readoutText(pos); });
    // A click on the canvas gives it the keyboard, so Esc can take the marker away.
    if (plot->canvas()->focusPolicy() == Qt::NoFocus)
        plot->canvas()->setFocusPolicy(Qt::ClickFocus);
    // Installed after the magnifier and the panner, so it sees their input first and can bring the
    // axes up to date before they read them.
    plot->canvas()->installEventFilter(this);
}

void CarScopePage::car_add_samples(const char *payload)
{
    double values[kChannels];
    // Only the first min(waveCount, kChannels) channels are decoded from the frame.
    const int n = qMin(m_settings.waveCount, kChannels);
    for (int i = 0; i < n; ++i)
        values[i] = scope::decodeSample(payload, m_settings.waveType, i);
    // first is the x of the first new sample; samplesRecorded tracks from there.
    const qint64 first = m_frames;
    recordSample(values, n);
    samplesRecorded(first);
}

void CarScopePage::car_add_text(const QByteArray &chunk)
{
    // Cleared first so that only this chunk's samples are recorded below.
    m_textSamples.clear();
    m_reader.feed(chunk, m_textSamples);
    if (m_reader.takeNamesChanged()) {
        const QStringList &names = m_reader.names();
        for (int i = 0; i < names.size() && i < kChannels; ++i)
            swatch(i)->setText(names[i]);
    }
    // The channel count only grows, so a channel once seen keeps its widgets until the next
    // capture.
    if (m_reader.channelCount() > m_settings.waveCount) {
        m_settings.waveCount = m_reader.channelCount();
        showChannelWidgets();
    }
    showSkippedLines();
    if (m_textSamples.empty())
        return;
    const qint64 first = m_frames;
    for (const TextLineReader::Sample &sample : m_textSamples)
        recordSample(sample.data(), kChannels);
    samplesRecorded(first);
}

void CarScopePage::recordSample(const double *values, int n)
{
    // A sample's x is the shared frame counter, the same for every channel.
    const qint64 x = m_frames++;
    for (int i = 0; i < n; ++i) {
        ScopeChannel &c = m_channels[i];
        // Text lines give every channel a value or a gap at every x; a channel that an earlier open's
        // frames did not carry is lined up with the others first.
        if (m_textLines) {
            // count() is the channel's end index. If a channel ends at 5 and x is 8, gaps are
            // appended at 5, 6 and 7 so the value lands at 8.
            while (c.count() < x)
                c.append(scope::kNoValue);
        }
        c.append(values[i]);
    }
}

void CarScopePage::samplesRecorded(qint64 first)
{
    const bool track = ui->car_ware_autox->isChecked();
    const int n = qMin(m_settings.waveCount, kChannels);
    // Auto-track follows every sample in turn, as if each had come alone.
    const auto follow = [this, first](double *lower, double *upper) {
        bool moved = false;
        for (qint64 x = first; x < m_frames; ++x)
            moved = scopeAutoTrack(lower, upper, double(x)) || moved;
        return moved;
    };

    if (m_paused) {
        // Recorded, not shown: the picture stays as it was, only the live axes move on.
        for (int i = 0; i < n; ++i)
            m_curvesBehind[i] = true;
        // While paused, only the saved live x bounds follow the data. Resuming restores them.
        if (track)
            follow(&m_live.xLower, &m_live.xUpper);
        return;
    }

    // Updates the series of the recorded channels and queues one replot.
    car_update_curves(n);
    // The spectrum and XY views stay as they were drawn; the time view's axes wait for its return.
    if (m_view != View::Time)
        return;
    // A trigger decides the view; without one, auto-track may.
    if (followTrigger())
        return;
    if (track) {
        const QwtScaleDiv &div = ui->car_scope->axisScaleDiv(QwtPlot::xBottom);
        double lower = div.lowerBound();
        double upper = div.upperBound();
        // The axis is set only when tracking moved it, so an unmoved view changes nothing.
        if (follow(&lower, &upper))
            ui->car_scope->setAxisScale(QwtPlot::xBottom, lower, upper);
    }
}

void CarScopePage::showSkippedLines()
{
    // In binary mode the label is hidden whatever the reader counted.
    const qint64 skipped = m_textLines ? m_reader.skippedLines() : 0;
    ui->car_scope_skipped->setVisible(skipped > 0);
    if (skipped > 0)
        ui->car_scope_skipped->setText(tr("已跳过 %1 行").arg(skipped));
}

void CarScopePage::car_update_curves(int n)
{
    for (int i = 0; i < n && i < kChannels; ++i) {
        m_series[i]->update(m_visible[i]);
        // Cleared here, so resuming after a pause updates only the series that fell behind.
        m_curvesBehind[i] = false;
    }
    scheduleReplot();
}

void CarScopePage::scheduleReplot()
{
    // Frames arrive in bursts (a whole poll's worth at once); one replot after the burst draws the
    // same picture as one per frame.
    if (m_replotPending)
        return;
    m_replotPending = true;
    // A zero timer runs after the events already queued, so the rest of the burst gets recorded
    // before the one replot.
    QTimer::singleShot(0, this, &CarScopePage::flushReplot);
}

void CarScopePage::flushReplot()
{
    // flushReplot is also called directly before the axes are read. The flag makes the later
    // timer, or a second call, do nothing.
    if (!m_replotPending)
        return;
    m_replotPending = false;
    ui->car_scope->replot();
    requestStatistics();
}

void CarScopePage::requestStatistics()
{
    // Statistics are computed only while the panel is shown, and at most once per
    // kStatsIntervalMs. An armed timer absorbs further requests.
    if (!ui->car_scope_measurePanel->isVisibleTo(this) || m_statsTimer.isActive())
        return;
    // Never refreshed, the delay is 0. Refreshed 30 ms ago, it is kStatsIntervalMs - 30, never
    // below 0.
    const qint64 since = m_statsClock.isValid() ? m_statsClock.elapsed() : kStatsIntervalMs;
    m_statsTimer.start(int(qMax<qint64>(0, kStatsIntervalMs - since)));
}

void CarScopePage::refreshStatistics()
{
    // The other views' x axis does not count samples, so the table keeps its last time-view
    // figures.
    if (m_view != View::Time)
        return;
    // Stopped because this is also called directly when the panel opens, possibly while the timer
    // is armed.
    m_statsTimer.stop();
    m_statsClock.start();
    ++m_statsRefreshes;
    QTableWidget *table = ui->car_scope_statsTable;
    const QwtScaleDiv &div = ui->car_scope->axisScaleDiv(QwtPlot::xBottom);
    const QString hz = m_axis.timed() ? QStringLiteral(" Hz") : QString();
    int row = 0;
    for (int i = 0; i < kChannels && i < m_settings.waveCount; ++i) {
        if (!m_series[i]->shown())
            continue;
        // The span shown, as far as the curve goes (paused, later values are not in the picture).
        const double lower = div.lowerBound();
        // end() is one past the last index the curve holds; while paused, that excludes later
        // samples.
        const double upper = qMin(div.upperBound(), double(m_series[i]->end() - 1));
        const scope::Statistics st =
            upper < lower ? scope::Statistics{}
                          : scope::statistics(m_channels[i], m_axis.x(lower), m_axis.x(upper), m_axis);
        // Rows are added as needed and their items reused. The extra rows are trimmed after the
        // loop.
        if (row >= table->rowCount())
            table->setRowCount(row + 1);
        const QString cells[] = {caption(i),
                                 figure(st.min),
                                 figure(st.max),
                                 figure(st.mean),
                                 figure(st.rms),
                                 figure(st.peakToPeak),
                                 std::isfinite(st.frequency) ? figure(st.frequency) + hz : QString()};
        // Seven columns: name, min, max, mean, RMS, peak to peak and frequency.
        for (int c = 0; c < 7; ++c) {
            QTableWidgetItem *item = table->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, c, item);
            }
            item->setText(cells[c]);
            if (c == 0)
                item->setForeground(kChannelColours[i]);
        }
        ++row;
    }
    // Drops rows left over from channels now hidden or gone.
    table->setRowCount(row);
}

void CarScopePage::on_car_scope_measureToggle_toggled(bool shown)
{
    ui->car_scope_measureToggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    ui->car_scope_measurePanel->setVisible(shown);
    if (shown)
        refreshStatistics();
}

void CarScopePage::on_car_scope_rateBox_valueChanged(double rate)
{
    // AxisScaleDraw keeps its own copy of m_axis, so a new one is installed for the new rate to
    // show.
    m_axis.rate = rate;
    // The spectrum's frequencies depend on the rate. drawSpectrum replots by itself.
    if (m_view == View::Spectrum) {
        drawSpectrum();
        return;
    }
    if (m_view == View::Time)
        ui->car_scope->setAxisScaleDraw(QwtPlot::xBottom, new AxisScaleDraw(m_axis));
    ui->car_scope->replot();
    requestStatistics();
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
            // Any input that may read or move the axes first draws the frames still waiting.
            flushReplot();
            break;
        default:
            break;
        }
        // A click that does not move is the marker's; a drag stays the panner's or the magnifier's.
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressPos = static_cast<QMouseEvent *>(event)->pos();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *e = static_cast<QMouseEvent *>(event);
            // Press and release less than the drag distance apart (Manhattan) count as a click.
            if ((e->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
                if (m_view != View::Time)
                    ; // the cursors belong to the time view
                else if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier))
                    placeCursorB(indexAt(e->pos()));
                else if (e->button() == Qt::LeftButton)
                    placeMarker(indexAt(e->pos()));
                else if (e->button() == Qt::RightButton)
                    removeMarker();
            }
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            removeMarker();
        }
    }
    // The event is never consumed, so the panner, magnifier and picker still get it.
    return QWidget::eventFilter(watched, event);
}

void CarScopePage::channelToggled(int index, int state)
{
    m_visible[index] = state == Qt::Checked;
    if (m_paused) {
        // While paused, only the shown flag changes, so samples recorded since the pause stay out
        // of the picture.
        m_series[index]->setShown(m_visible[index]);
        scheduleReplot();
        return;
    }
    // Updates every channel up to waveCount, not only the toggled one.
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
    // Keeps the lower bound and scales the span: [10, 30] times 0.5 becomes [10, 20].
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
    // Keeps the span and moves the lower bound to 0: [-5, 15] becomes [0, 20].
    ui->car_scope->setAxisScale(QwtPlot::yLeft, 0, div.upperBound() - div.lowerBound());
}

void CarScopePage::on_car_ware_clear_clicked()
{
    for (ScopeChannel &c : m_channels)
        c.clear();
    // Sample numbering starts again at 0.
    m_frames = 0;
    car_update_curves(kChannels);
}

void CarScopePage::setHistoryCapacity(qint64 values)
{
    for (ScopeChannel &c : m_channels)
        c.setCapacity(values);
    // Sample numbering starts again at 0 along with the new capacity.
    m_frames = 0;
    car_update_curves(kChannels);
}

void CarScopePage::on_car_scope_pause_toggled(bool paused)
{
    ui->car_scope_pause->setText(paused ? tr("继续") : tr("暂停"));
    QwtPlot *plot = ui->car_scope;
    if (paused) {
        // Frames already taken but not yet drawn belong to the picture that stays.
        flushReplot();
        const QwtScaleDiv &x = plot->axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDiv &y = plot->axisScaleDiv(QwtPlot::yLeft);
        // The y auto-scale state is saved with the bounds, so resuming restores either one.
        m_live = LiveAxes{x.lowerBound(), x.upperBound(), plot->axisAutoScale(QwtPlot::yLeft), y.lowerBound(),
                          y.upperBound()};
        m_paused = true;
        return;
    }
    m_paused = false;
    // Resuming re-arms the trigger (Single captures once more).
    m_trigger.arm();
    // Zooms and pans of the frozen picture were for it alone; the live one goes on as it was.
    const bool autoReplot = plot->autoReplot();
    // Automatic replot is off while both axes and the curves change, so one replot draws them all.
    plot->setAutoReplot(false);
    plot->setAxisScale(QwtPlot::xBottom, m_live.xLower, m_live.xUpper);
    if (m_live.yAuto)
        plot->setAxisAutoScale(QwtPlot::yLeft, true);
    else
        plot->setAxisScale(QwtPlot::yLeft, m_live.yLower, m_live.yUpper);
    for (int i = 0; i < kChannels; ++i) {
        if (m_curvesBehind[i]) {
            m_series[i]->update(m_visible[i]);
            m_curvesBehind[i] = false;
        }
    }
    plot->setAutoReplot(autoReplot);
    // One replot for the axes and the curves together; it also brings the axes' scales up to date.
    m_replotPending = false;
    plot->replot();
}

QLineEdit *CarScopePage::swatch(int channel) const
{
    QLineEdit *const swatches[] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                   ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    // channel must be in [0, kChannels).
    return swatches[channel];
}

QString CarScopePage::caption(int channel) const
{
    return swatch(channel)->text();
}

bool CarScopePage::holds(int channel, qint64 index) const
{
    const ScopeSeriesData *s = m_series[channel];
    // True for a shown channel whose retained samples, [firstIndex, end), include index.
    return s->shown() && index >= m_channels[channel].firstIndex() && index < s->end();
}

qint64 CarScopePage::indexAt(const QPoint &canvasPos) const
{
    const double x = ui->car_scope->invTransform(QwtPlot::xBottom, canvasPos.x());
    // Clamped to ±9e15 so the conversion to qint64 stays defined when zoomed far out. Adding 0.5
    // and taking the floor rounds to the nearest sample: 3.5 gives 4, 3.49 gives 3.
    return qint64(std::floor(qBound(-9.0e15, x, 9.0e15) + 0.5));
}

QString CarScopePage::readoutText(const QPoint &canvasPos) const
{
    if (m_view != View::Time) {
        const double x = ui->car_scope->invTransform(QwtPlot::xBottom, canvasPos.x());
        const double y = ui->car_scope->invTransform(QwtPlot::yLeft, canvasPos.y());
        // The spectrum and XY views show plain plot coordinates.
        return QStringLiteral("x %1<br>y %2").arg(x, 0, 'g', 6).arg(y, 0, 'g', 6);
    }
    const qint64 k = indexAt(canvasPos);
    // A value of -1 means no marker is placed.
    const qint64 m = m_markerIndex;
    const int type = m_settings.waveType;
    QStringList lines;
    if (m_axis.timed()) {
        lines << tr("样本 %1，%2 s").arg(k).arg(m_axis.x(double(k)), 0, 'g', 9);
        if (m >= 0)
            lines << tr("距标记 %1 s").arg(m_axis.x(double(k - m)), 0, 'g', 9);
    } else {
        lines << tr("样本 %1").arg(k);
        if (m >= 0)
            lines << tr("距标记 %1").arg(k - m);
    }
    for (int i = 0; i < kChannels; ++i) {
        if (!holds(i, k))
            continue;
        const double v = m_channels[i].value(k);
        QString line =
            QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2: %3")
                .arg(kChannelColours[i].name(), caption(i).toHtmlEscaped(), scope::sampleText(v, type));
        if (m >= 0 && holds(i, m))
            line += QStringLiteral(" (&Delta; %1)").arg(scope::sampleText(v - m_channels[i].value(m), type));
        lines << line;
    }
    // B counts only while A is placed; removeMarker clears both.
    if (m >= 0 && m_cursorB >= 0) {
        // Between the two cursors: their distance, its inverse, and each channel's change.
        const double xa = m_axis.x(double(m));
        const double xb = m_axis.x(double(m_cursorB));
        const scope::CursorSpan span = scope::cursorSpan(xa, xb);
        const QString unit = m_axis.timed() ? QStringLiteral(" s") : QString();
        const QString hz = m_axis.timed() ? QStringLiteral(" Hz") : QString();
        const auto number = [](double v) {
            // Non-finite values, such as the inverse of a zero span, show as "-".
            return std::isfinite(v) ? QString::number(v, 'g', 9) : QStringLiteral("-");
        };
        lines << tr("光标 A→B：Δx %1，1/Δx %2").arg(number(span.dx) + unit, number(span.inverseDx) + hz);
        for (int i = 0; i < kChannels && i < m_settings.waveCount; ++i) {
            if (!m_series[i]->shown())
                continue;
            const scope::CursorValues v = scope::cursorValues(m_channels[i], xa, xb, m_axis);
            lines << QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2: Δy %3")
                         .arg(kChannelColours[i].name(), caption(i).toHtmlEscaped(), number(v.dy));
        }
    }
    return lines.join(QStringLiteral("<br>"));
}

void CarScopePage::placeMarker(qint64 index)
{
    m_markerIndex = index;
    m_referenceLine->setXValue(double(index));
    m_referenceLine->setVisible(true);
}

void CarScopePage::placeCursorB(qint64 index)
{
    m_cursorB = index;
    m_cursorBLine->setXValue(double(index));
    m_cursorBLine->setVisible(true);
}

void CarScopePage::removeMarker()
{
    m_markerIndex = -1;
    m_referenceLine->setVisible(false);
    m_cursorB = -1;
    m_cursorBLine->setVisible(false);
}

void CarScopePage::on_car_scope_export_csv_clicked()
{
    // One export at a time; the button is also disabled while one runs.
    if (m_export)
        return;
    const QString path = m_savePath->choose(this, tr("导出CSV"), QStringLiteral("scope"),
                                            QStringLiteral("csv"), tr("CSV 文件 (*.csv)"));
    if (!path.isEmpty())
        exportCsv(path);
}

void CarScopePage::exportCsv(const QString &path)
{
    // The guard also covers calls made directly, not through the button.
    if (m_export)
        return;
    auto run = std::make_unique<CsvExport>();
    run->path = path;
    run->file.setFileName(path);
    if (!run->file.open(QIODevice::WriteOnly)) {
        FileSave::reportFailure(this, path, run->file.errorString());
        // A failed open also emits the finish signal, so every call that passes the guard gives
        // exactly one.
        emit csvExportFinished(false);
        return;
    }
    std::vector<const ScopeChannel *> channels;
    QStringList captions;
    // Channels up to waveCount are exported, under their current names.
    for (int i = 0; i < m_settings.waveCount && i < kChannels; ++i) {
        channels.push_back(&m_channels[i]);
        captions << caption(i);
    }
    run->writer = std::make_unique<CarExport::ScopeCsvWriter>(
        channels, captions, m_settings.waveType, &run->file, ui->car_scope_rateBox->value(), m_textLines);
    run->progress =
        Dialogs::progress(this, tr("导出CSV"), tr("正在写入 %1").arg(shownPath(path)), run->writer->lines());
    run->slices.setInterval(0);
    connect(&run->slices, &QTimer::timeout, this, &CarScopePage::exportSlice);
    connect(&run->committing, &QFutureWatcher<bool>::finished, this, [this] {
        // m_export still holds this run here: only finishExport moves it out, and no slice runs
        // after Done stops the timer.
        finishExport(m_export->committing.result() ? ExportEnd::Written : ExportEnd::WriteFailed);
    });
    // m_export is set only after every setup step has succeeded.
    m_export = std::move(run);
    ui->car_scope_export_csv->setEnabled(false);
    m_export->slices.start();
}

void CarScopePage::exportSlice()
{
    // The progress dialog runs the event loop while it updates; a slice never starts inside one.
    if (!m_export || m_export->inSlice)
        return;
    m_export->inSlice = true;
    using Step = CarExport::ScopeCsvWriter::Step;
    CarExport::ScopeCsvWriter &writer = *m_export->writer;
    QElapsedTimer clock;
    clock.start();
    Step step;
    do
        step = writer.write(kExportBatchLines);
    while (step == Step::More && clock.elapsed() < kExportSliceMs);
    // When done, the dialog is set to its maximum rather than the last count written.
    m_export->progress->setValue(step == Step::Done ? writer.lines() : writer.linesWritten());
    m_export->inSlice = false;

    switch (step) {
    case Step::More:
        // Cancel is checked only while lines remain. A file finished in this slice goes on to
        // commit.
        if (m_export->progress->wasCanceled())
            finishExport(ExportEnd::Cancelled);
        break;
    case Step::Done:
        m_export->slices.stop();
        m_export->committing.setFuture(
            QtConcurrent::run([run = m_export.get()] { return FileSave::commit(run->file, &run->failure); }));
        break;
    case Step::WriteFailed:
        finishExport(ExportEnd::WriteFailed);
        break;
    case Step::DataLost:
        finishExport(ExportEnd::DataLost);
        break;
    }
}

void CarScopePage::finishExport(ExportEnd end)
{
    // The progress goes and the partial file with it before anything is said. The rest is freed on
    // the next turn of the event loop: this may run inside its timer's or its watcher's signal.
    const QString path = m_export->path;
    // Prefers the reason the commit recorded, and otherwise falls back to the file's own error
    // text.
    const QString failure = m_export->failure.isEmpty() ? m_export->file.errorString() : m_export->failure;
    m_export->slices.stop();
    m_export->progress.reset();
    m_export->file.cancelWriting();
    m_retiredExport = std::move(m_export);
    // The run is freed on the next turn of the event loop.
    QTimer::singleShot(0, this, [this] { m_retiredExport.reset(); });
    ui->car_scope_export_csv->setEnabled(true);
    switch (end) {
    case ExportEnd::Written:
        break;
    case ExportEnd::Cancelled:
        Dialogs::information(this, tr("提示"), tr("导出已取消，没有保存文件。"));
        break;
    case ExportEnd::WriteFailed:
        FileSave::reportFailure(this, path, failure);
        break;
    case ExportEnd::DataLost:
        Dialogs::critical(this, tr("错误"), tr("导出途中数据被清空或超出上限，没有保存文件。"));
        break;
    }
    // Reports success only for a written file.
    emit csvExportFinished(end == ExportEnd::Written);
}

void CarScopePage::on_car_scope_export_image_clicked()
{
    const QString path = m_savePath->choose(this, tr("导出图片"), QStringLiteral("scope"),
                                            QStringLiteral("png"), tr("图片 (*.png *.svg *.pdf)"));
    if (!path.isEmpty())
        exportImage(path);
}

bool CarScopePage::exportImage(const QString &path)
{
    CarExport::PlotFormat format;
    // The format comes from the path's extension. Any other extension is reported and nothing is
    // written.
    if (!CarExport::plotFormatFor(path, &format)) {
        Dialogs::critical(this, tr("错误"),
                          tr("不能保存为这种格式：%1\n可用 PNG、SVG、PDF。").arg(shownPath(path)));
        return false;
    }
    // Frames taken but not yet drawn would move the axes the picture is rendered with.
    flushReplot();
    return FileSave::save(this, path,
                          [&](QIODevice *out) { return CarExport::writePlot(out, ui->car_scope, format); });
}

void CarScopePage::on_car_scope_fftButton_toggled(bool on)
{
    if (on) {
        // The blocker keeps the other button's toggled(false) from calling setView(Time) in
        // between.
        const QSignalBlocker block(ui->car_scope_xyButton);
        ui->car_scope_xyButton->setChecked(false);
    }
    setView(on ? View::Spectrum : View::Time);
}

void CarScopePage::on_car_scope_xyButton_toggled(bool on)
{
    if (on) {
        const QSignalBlocker block(ui->car_scope_fftButton);
        ui->car_scope_fftButton->setChecked(false);
    }
    setView(on ? View::Xy : View::Time);
}

void CarScopePage::setView(View view)
{
    if (view == m_view)
        return;
    QwtPlot *plot = ui->car_scope;
    // The spectrum and XY curves are made when first needed.
    if (!m_xyCurve) {
        for (int i = 0; i < kChannels; ++i) {
            m_spectrumCurves[i] = new QwtPlotCurve;
            m_spectrumCurves[i]->setPen(kChannelColours[i], 0, Qt::SolidLine);
            m_spectrumCurves[i]->setVisible(false);
            m_spectrumCurves[i]->attach(plot);
        }
        m_xyCurve = new QwtPlotCurve;
        m_xyCurve->setPen(QColor(40, 40, 40), 0, Qt::SolidLine);
        m_xyCurve->setVisible(false);
        m_xyCurve->attach(plot);
    }
    // Frames still waiting are drawn first, so the saved time axes include them.
    flushReplot();
    // Only leaving the time view saves its axes. Switching between spectrum and XY keeps the saved
    // ones.
    if (m_view == View::Time) {
        const QwtScaleDiv &x = plot->axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDiv &y = plot->axisScaleDiv(QwtPlot::yLeft);
        m_timeAxes = LiveAxes{x.lowerBound(), x.upperBound(), plot->axisAutoScale(QwtPlot::yLeft),
                              y.lowerBound(), y.upperBound()};
    }
    m_view = view;
    const bool time = view == View::Time;
    const bool autoReplot = plot->autoReplot();
    // Automatic replot is off while visibility and axes change, so one replot draws the result.
    plot->setAutoReplot(false);
    for (int i = 0; i < kChannels; ++i) {
        m_curves[i]->setVisible(time);
        m_spectrumCurves[i]->setVisible(false);
    }
    m_xyCurve->setVisible(false);
    // Markers and the level line belong to the time view only.
    m_referenceLine->setVisible(time && m_markerIndex >= 0);
    m_cursorBLine->setVisible(time && m_cursorB >= 0);
    m_levelLine->setVisible(time && m_trigger.settings().mode != ScopeTrigger::Off);
    ui->car_scope_fftPeak->clear();
    if (time) {
        // A fresh scale draw is installed, carrying the current rate.
        plot->setAxisScaleDraw(QwtPlot::xBottom, new AxisScaleDraw(m_axis));
        plot->setAxisScale(QwtPlot::xBottom, m_timeAxes.xLower, m_timeAxes.xUpper);
        if (m_timeAxes.yAuto)
            plot->setAxisAutoScale(QwtPlot::yLeft, true);
        else
            plot->setAxisScale(QwtPlot::yLeft, m_timeAxes.yLower, m_timeAxes.yUpper);
    } else {
        // A plain scale draw, since x in these views is not a sample number.
        plot->setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
    }
    plot->setAutoReplot(autoReplot);
    if (view == View::Spectrum)
        drawSpectrum();
    else if (view == View::Xy)
        drawXy();
    plot->replot();
    requestStatistics();
}

void CarScopePage::drawSpectrum()
{
    QwtPlot *plot = ui->car_scope;
    double top = 0;
    QString peak;
    for (int i = 0; i < kChannels; ++i) {
        QwtPlotCurve *curve = m_spectrumCurves[i];
        curve->setVisible(false);
        // Channels beyond waveCount, or unticked, get no spectrum.
        if (i >= m_settings.waveCount || !m_visible[i])
            continue;
        // The spectrum covers the span the time view last showed, cut off at the channel's last
        // held sample.
        const double upper = qMin(m_timeAxes.xUpper, double(m_series[i]->end() - 1));
        if (upper < m_timeAxes.xLower)
            continue;
        const ScopeSpectrum::Result &r =
            m_spectrum.compute(m_channels[i], m_axis.x(m_timeAxes.xLower), m_axis.x(upper), m_axis);
        if (r.size == 0)
            continue;
        QVector<QPointF> points(int(r.db.size()));
        for (int k = 0; k < points.size(); ++k)
            points[k] = QPointF(k * r.binWidth, r.db[size_t(k)]);
        curve->setSamples(points);
        curve->setVisible(true);
        // The x axis reaches the highest bin across all drawn channels.
        top = qMax(top, r.binWidth * double(r.db.size() - 1));
        // The first channel with a finite peak supplies the label.
        if (peak.isEmpty() && std::isfinite(r.peakFrequency)) {
            const QString unit = m_axis.timed() ? QStringLiteral(" Hz") : tr(" 周期/样本");
            peak = tr("峰值 %1%2，%3 dB").arg(r.peakFrequency, 0, 'g', 6).arg(unit).arg(r.peakDb, 0, 'f', 2);
        }
    }
    ui->car_scope_fftPeak->setText(peak);
    // When no channel drew, the axis runs from 0 to 0.5.
    plot->setAxisScale(QwtPlot::xBottom, 0, top > 0 ? top : 0.5);
    plot->setAxisAutoScale(QwtPlot::yLeft, true);
    plot->replot();
}

void CarScopePage::drawXy()
{
    QwtPlot *plot = ui->car_scope;
    const ScopeChannel &cx = m_channels[ui->car_scope_xChannelBox->currentIndex()];
    const ScopeChannel &cy = m_channels[ui->car_scope_yChannelBox->currentIndex()];
    const qint64 a =
        std::max({qint64(std::ceil(qMax(m_timeAxes.xLower, 0.0))), cx.firstIndex(), cy.firstIndex()});
    const qint64 b =
        std::min({qint64(std::floor(qMin(m_timeAxes.xUpper, 9.0e15))) + 1, cx.count(), cy.count()});
    QVector<QPointF> points;
    double low = 0, high = 0;
    for (qint64 k = a; k < b; ++k) {
        const double x = cx.value(k);
        const double y = cy.value(k);
        // Samples where either channel has a gap are skipped.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // The first point starts both bounds.
        if (points.isEmpty()) {
            low = qMin(x, y);
            high = qMax(x, y);
        }
        low = qMin(low, qMin(x, y));
        high = qMax(high, qMax(x, y));
        points << QPointF(x, y);
    }
    m_xyCurve->setSamples(points);
    m_xyCurve->setVisible(true);
    // Equal scales: both axes span the same values.
    if (high <= low) {
        low -= 1;
        high += 1;
    }
    // Both axes get the same limits, so the two scales are equal.
    plot->setAxisScale(QwtPlot::xBottom, low, high);
    plot->setAxisScale(QwtPlot::yLeft, low, high);
    plot->replot();
}
