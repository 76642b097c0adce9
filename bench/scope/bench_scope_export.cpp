// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's CSV export and its pause, in a real window (run under xvfb-run -a):
//
//   bench_scope_export [samples]          (default 2^20 samples of 8 channels)
//
// Export: the history is filled, then the page's own export writes it to a file in a temporary
// folder with the real progress dialog, as the button does. Reported: CSV bytes per second from the
// call to the end, the longest gap between two ticks of a 1 ms timer while it runs (how long the
// window was frozen at most), and resident memory growth (sampled at every tick) over the export.
//
// Pause: bursts of sample frames as a 10 ms poll of a flooded link delivers them, with the event
// loop run after each burst (so the live picture paints), live and then paused. Reported: frames
// recorded per second and the number of times the canvas painted.
#include "../support/procstatus.h"
#include "tools/car/carscopepage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kChannels = 8;

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void configure(CarScopePage *page, int type)
{
    page->findChild<QComboBox *>("car_ware_type")->setCurrentIndex(type);
    page->findChild<QSpinBox *>("car_ware_num")->setValue(kChannels);
    page->captureSettings();
    page->setPortControls(true);
}

// One frame of noisy sines in the type's little-endian form.
void makeFrame(qint64 k, int type, char *payload)
{
    for (int c = 0; c < kChannels; ++c) {
        const double v =
            8000 * std::sin(double(k) / (500.0 + 300 * c)) + double((k * 7919 + c * 104729) % 601) - 300;
        switch (type) {
        case 2: {
            const qint16 s = qint16(std::lround(v));
            std::memcpy(payload + 2 * c, &s, 2);
            break;
        }
        case 6: {
            const float f = float(v / 7.0);
            std::memcpy(payload + 4 * c, &f, 4);
            break;
        }
        default: {
            const double d = v / 7.0;
            std::memcpy(payload + 8 * c, &d, 8);
            break;
        }
        }
    }
}

void exportCase(CarScopePage *page, int type, const char *name, qint64 samples, const QString &dir)
{
    configure(page, type);
    page->findChild<QPushButton *>("car_ware_clear")->click();
    char payload[8 * kChannels];
    for (qint64 k = 0; k < samples; ++k) {
        makeFrame(k, type, payload);
        page->car_add_samples(payload);
    }
    page->flushReplot();
    QCoreApplication::processEvents();

    const QString path = dir + QStringLiteral("/export-%1.csv").arg(QLatin1String(name));
    const double rssBefore = double(procStatusKb("VmRSS:"));
    double rssMax = rssBefore;
    qint64 longestGapNs = 0;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGapNs = qMax(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
        rssMax = qMax(rssMax, double(procStatusKb("VmRSS:")));
    });
    bool done = false, written = false;
    QMetaObject::Connection c = QObject::connect(page, &CarScopePage::csvExportFinished, [&](bool ok) {
        done = true;
        written = ok;
    });

    clock.start();
    sinceTick.start();
    probe.start(1);
    page->exportCsv(path);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    probe.stop();
    QObject::disconnect(c);

    const double mb = double(QFileInfo(path).size()) / 1e6;
    std::printf(
        "%-7s %9lld x %d  %s  %8.1f MB  %6.2f s  %7.1f MB/s  longest freeze %5.1f ms  memory +%.1f MB\n",
        name, static_cast<long long>(samples), kChannels, written ? "written" : "FAILED ", mb, seconds,
        mb / seconds, double(longestGapNs) / 1e6, (rssMax - rssBefore) / 1024.0);
    std::fflush(stdout);
    QFile::remove(path);
}

void floodCase(CarScopePage *page, bool paused, qint64 frames)
{
    configure(page, 0); // int8_t: the most frames a link of a given speed carries
    page->findChild<QPushButton *>("car_ware_clear")->click();
    QPushButton *pause = page->findChild<QPushButton *>("car_scope_pause");
    pause->setChecked(paused);
    QCoreApplication::processEvents();
    PaintCounter paints(page->plot()->canvas());

    // A 10 ms poll at 115 200 baud takes about 10 frames of 12 bytes; a flooded pseudo-terminal
    // delivers thousands. Bursts of 1000 frames, each followed by a turn of the event loop.
    const int burst = 1000;
    char payload[8 * kChannels];
    QElapsedTimer clock;
    clock.start();
    for (qint64 k = 0; k < frames; k += burst) {
        for (int f = 0; f < burst; ++f) {
            makeFrame(k + f, 2, payload); // any bytes will do; int8 reads the first eight
            page->car_add_samples(payload);
        }
        QCoreApplication::processEvents();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%-7s %9lld frames  %10.0f frames/s  canvas painted %d times\n", paused ? "paused" : "live",
                static_cast<long long>(frames), double(frames) / seconds, paints.paints);
    std::fflush(stdout);
    pause->setChecked(false);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qint64 samples = argc > 1 ? std::atoll(argv[1]) : (qint64(1) << 20);
    QTemporaryDir dir;

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *page = new CarScopePage;
    layout->addWidget(page);
    window.resize(840, 620);
    window.show();
    QCoreApplication::processEvents();

    std::printf("CSV export (the page's own, with its progress dialog), folder %s\n", qPrintable(dir.path()));
    exportCase(page, 2, "int16_t", samples, dir.path());
    exportCase(page, 6, "float", samples, dir.path());
    exportCase(page, 7, "double", samples, dir.path());

    std::printf("flood of int8_t frames, 8 channels, bursts of 1000 with the event loop between\n");
    for (int round = 0; round < 2; ++round) {
        floodCase(page, false, 1000000);
        floodCase(page, true, 1000000);
    }
    return 0;
}
