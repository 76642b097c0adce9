// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one oscilloscope sample frame (8 channels of int16_t) at growing history lengths: the page
// against the plain approach of handing whole vectors to the curves after every frame.
//
// Each measured frame is appended and then painted synchronously (replot, then an immediate repaint
// of the canvas), in a real window. Run under xvfb-run: xvfb-run -a ./bench_scope
#include "../support/procstatus.h"
#include "tools/car/carscopepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Times the cost of one 8-channel int16 frame in CarScopePage against PlainScope, a QwtPlot that
// hands all its vectors to the curves every frame. main shows both in windows, matches their
// canvas sizes, then for 10 k, 100 k and 1 M frames grows both histories without painting and
// times frames in a tracking view of the newest 100 samples and in a view of the whole history.
// Signal makes the frames, as doubles for PlainScope and as little-endian bytes for the page;
// measure keeps mean and worst milliseconds, and paintNow forces a synchronous paint. A final
// append-only burst and resident memory close the run.
constexpr int kChannels = 8;

// The plain way: every value in QVectors, all handed to the curves after each frame, replot per frame.
class PlainScope : public QwtPlot
{
public:
    // With autoReplot on, setSamples and setAxisScale replot by themselves; the initial 0..100
    // span is the width append keeps while tracking.
    PlainScope()
    {
        setAutoReplot(true);
        setCanvasBackground(Qt::white);
        setAxisScale(xBottom, 0, 100);
        auto *grid = new QwtPlotGrid;
        grid->enableXMin(true);
        grid->enableYMin(true);
        grid->setMajorPen(Qt::gray, 0, Qt::DotLine);
        grid->setMinorPen(Qt::gray, 0, Qt::DotLine);
        grid->attach(this);
        auto *marker = new QwtPlotMarker;
        marker->setLineStyle(QwtPlotMarker::Cross);
        marker->setLinePen(Qt::gray, 0, Qt::DashLine);
        marker->attach(this);
        const QColor colours[] = {QColor(255, 0, 0),   QColor(0, 85, 255),  QColor(100, 100, 0),
                                  QColor(0, 170, 0),   QColor(255, 0, 127), QColor(85, 0, 127),
                                  QColor(170, 255, 0), QColor(255, 170, 0)};
        for (int i = 0; i < kChannels; ++i) {
            curves[i] = new QwtPlotCurve;
            curves[i]->setPen(colours[i], 0, Qt::SolidLine);
            curves[i]->setRenderHint(QwtPlotItem::RenderAntialiased, true);
            curves[i]->setPaintAttribute(QwtPlotCurve::ClipPolygons, false);
            curves[i]->attach(this);
        }
        new QwtPlotMagnifier(canvas());
        new QwtPlotPanner(canvas());
    }

    // x is the sample's index. With update false the values are only stored, to grow history
    // quickly; with update true every curve is given the full vectors again, so each frame costs
    // more as history grows. When x leaves the shown range the axis moves to start at x with the
    // same width: range 0..100 and x 101 give 101..201.
    void append(const double *values, bool update)
    {
        const double x = xs.size();
        xs.append(x);
        for (int i = 0; i < kChannels; ++i)
            ys[i].append(values[i]);
        if (!update)
            return;
        for (int i = 0; i < kChannels; ++i)
            curves[i]->setSamples(xs, ys[i]);
        if (autoTrack) {
            const QwtScaleDiv &d = axisScaleDiv(xBottom);
            if (x > d.upperBound() || x < d.lowerBound())
                setAxisScale(xBottom, x, x + d.range());
        }
    }
    // Hands the stored history to the curves once, after growing it with update false.
    void publish()
    {
        for (int i = 0; i < kChannels; ++i)
            curves[i]->setSamples(xs, ys[i]);
    }

    // Toggled by main to match the page's auto-x box in each view.
    bool autoTrack = true;
    QVector<double> xs;
    QVector<double> ys[kChannels];
    QwtPlotCurve *curves[kChannels];
};

struct Signal
{
    // A fixed seed makes every run produce the same frames.
    std::mt19937 rng{42};
    std::normal_distribution<double> noise{0.0, 300.0};
    qint64 k = 0;
    void next(double *values, char *payload)
    {
        for (int i = 0; i < kChannels; ++i) {
            // A sine of amplitude 8000 whose period grows with the channel, 2π·(500 + 300·i)
            // samples, plus Gaussian noise with deviation 300, rounded and clamped to the int16
            // range; at k 0 only the noise remains.
            double v = 8000 * std::sin(double(k) / (500.0 + 300 * i)) + noise(rng);
            const qint16 s = qint16(qBound(-32768.0, std::round(v), 32767.0));
            values[i] = s;
            // Low byte first, then high: s = -2 gives 0xfe, 0xff.
            payload[2 * i] = char(s & 0xff);
            payload[2 * i + 1] = char((s >> 8) & 0xff);
        }
        ++k;
    }
};

struct Timing
{
    double mean = 0, max = 0;
};

// The timer restarts for every step, so each sample is one step's time; mean is the sum divided by
// frames.
template <typename Step> Timing measure(int frames, Step step)
{
    Timing t;
    QElapsedTimer timer;
    for (int f = 0; f < frames; ++f) {
        timer.start();
        step();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        t.mean += ms;
        t.max = qMax(t.max, ms);
    }
    t.mean /= frames;
    return t;
}

// replot and an immediate repaint paint now instead of scheduling an update; processEvents then
// handles what the paint left queued.
void paintNow(QwtPlot *plot)
{
    plot->replot();
    plot->canvas()->repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // "page" measures the page alone (for profiling), "plain" the plain approach alone.
    const QStringList args = app.arguments();
    // "plain" skips the page and "page" skips the plain scope; a skipped side prints zeros.
    const bool runPage = !args.contains("plain");
    const bool runPlain = !args.contains("page");

    QWidget pageWindow;
    auto *pageLayout = new QVBoxLayout(&pageWindow);
    auto *page = new CarScopePage;
    pageLayout->addWidget(page);
    pageWindow.resize(840, 620);
    pageWindow.show();
    page->findChild<QComboBox *>("car_ware_type")->setCurrentIndex(2); // int16_t
    page->findChild<QSpinBox *>("car_ware_num")->setValue(kChannels);
    page->captureSettings();
    page->setPortControls(true);
    QCheckBox *autoX = page->findChild<QCheckBox *>("car_ware_autox");

    QWidget plainWindow;
    auto *plainLayout = new QVBoxLayout(&plainWindow);
    auto *plain = new PlainScope;
    plainLayout->addWidget(plain);
    plainWindow.resize(840, 620);
    plainWindow.show();
    QCoreApplication::processEvents();
    // Same canvas size for both, so both paint the same number of pixel columns.
    plainWindow.resize(plainWindow.width() - (plain->canvas()->width() - page->plot()->canvas()->width()),
                       plainWindow.height() - (plain->canvas()->height() - page->plot()->canvas()->height()));
    QCoreApplication::processEvents();

    std::printf("canvas: page %dx%d px, plain %dx%d px\n", page->plot()->canvas()->width(),
                page->plot()->canvas()->height(), plain->canvas()->width(), plain->canvas()->height());
    std::printf("%-9s %-9s %22s %22s\n", "history", "view", "page ms (mean / max)", "plain ms (mean / max)");

    Signal pageSignal, plainSignal;
    double values[kChannels];
    char payload[2 * kChannels];
    const double rssStart = procStatusKb("VmRSS:") / 1024.0;
    for (qint64 target : {qint64(10000), qint64(100000), qint64(1000000)}) {
        // Grow both histories to the target without painting.
        autoX->setChecked(true);
        // The page's auto-x box is checked while it grows.
        while (page->sampleCount() < target) {
            pageSignal.next(values, payload);
            page->car_add_samples(payload);
        }
        while (plain->xs.size() < target) {
            plainSignal.next(values, payload);
            plain->append(values, false);
        }
        plain->publish();
        QCoreApplication::processEvents();

        const int pageFrames = 200;
        // Plain frames get fewer as history grows because each one hands over the whole history
        // again; the page always gets 200.
        const int plainFrames = target >= 1000000 ? 5 : target >= 100000 ? 20 : 100;
        for (int view = 0; view < 2; ++view) {
            const bool track = view == 0;
            autoX->setChecked(track);
            plain->autoTrack = track;
            // Tracking: the default span of 100 at the newest sample. Whole: every sample in view.
            const double lower = track ? double(target) : 0.0;
            const double upper = track ? double(target) + 100 : double(target) + 250;
            page->plot()->setAxisScale(QwtPlot::xBottom, lower, upper);
            plain->setAxisScale(QwtPlot::xBottom, lower, upper);
            // Both windows are painted once before timing, so neither's first paint is counted.
            page->flushReplot();
            paintNow(page->plot());
            paintNow(plain);
            // Both stay zero when their side is skipped.
            Timing p, q;
            if (runPage)
                p = measure(pageFrames, [&] {
                    pageSignal.next(values, payload);
                    page->car_add_samples(payload);
                    page->flushReplot();
                    paintNow(page->plot());
                });
            if (runPlain)
                q = measure(plainFrames, [&] {
                    plainSignal.next(values, payload);
                    plain->append(values, true);
                    paintNow(plain);
                });
            std::printf("%-9lld %-9s %12.2f / %7.2f %12.2f / %7.2f\n", static_cast<long long>(target),
                        track ? "tracking" : "whole", p.mean, p.max, q.mean, q.max);
            std::fflush(stdout);
        }
    }

    // What one frame costs the page when painting is left to the event loop (a burst of frames).
    autoX->setChecked(true);
    // 100000 frames are appended with no paint between them; processEvents runs after the timing
    // so pending paints are not counted.
    const int burst = 100000;
    QElapsedTimer t;
    t.start();
    for (int f = 0; f < burst; ++f) {
        pageSignal.next(values, payload);
        page->car_add_samples(payload);
    }
    const double appendUs = double(t.nsecsElapsed()) / 1e3 / burst;
    QCoreApplication::processEvents();
    std::printf("page append without painting: %.2f us per frame (%d frames, tracking view)\n", appendUs,
                burst);
    // The page ends near 1.1 M frames: 1 M plus 400 timed frames plus the burst.
    std::printf("resident memory: %.0f MiB at start, %.0f MiB with both histories at about 1.1 M frames\n",
                rssStart, procStatusKb("VmRSS:") / 1024.0);
    return 0;
}
