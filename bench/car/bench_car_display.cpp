// SPDX-License-Identifier: GPL-3.0-or-later
// How many camera frames a second the smart-car tab can show:
//   xvfb-run -a bench_car_display [seconds per case]     (default 2)
// The tab is opened on a pseudo-terminal with the case's settings, then its image handler is called
// with a payload in a loop: "handler" counts conversion, scaling, grid and handing the pictures to
// the views; "painted" also runs the event loop once after every frame, which paints the views on screen. The
// last column feeds whole frames through the port and the frame decoder, as a board on a fast link would.
#include "ptyboard.h"
#include "serial/portlists.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "tools/car/cartab.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

struct Case
{
    const char *name;
    int format;
    int width;
    int height;
};

double framesPerSecond(double seconds, const std::function<void()> &showOne)
{
    QElapsedTimer t;
    t.start();
    qint64 frames = 0;
    while (t.elapsed() < qint64(seconds * 1000)) {
        showOne();
        ++frames;
    }
    return double(frames) * 1000.0 / double(t.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    QTemporaryDir dir;
    const QString path = dir.filePath("car");
    PtyBoard::listPorts({path});
    PtyBoard board(path);
    board.plug();

    const Case cases[] = {
        {"80x60 grey", 1, 80, 60},
        {"80x60 binarised", 0, 80, 60},
        {"320x240 RGB565", 2, 320, 240},
    };
    std::printf("%-18s %14s %14s %14s\n", "image", "handler fps", "painted fps", "via port fps");
    for (const Case &c : cases) {
        PortLists lists;
        CarTab tab(&lists);
        tab.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(0);
        tab.show();
        tab.findChild<QComboBox *>("car_imgBox")->setCurrentIndex(c.format);
        tab.findChild<QSpinBox *>("car_img_w")->setValue(c.width);
        tab.findChild<QSpinBox *>("car_img_h")->setValue(c.height);
        auto *portBox = tab.findChild<QComboBox *>("car_portBox");
        portBox->setCurrentIndex(portBox->findText(path));
        tab.findChild<QPushButton *>("car_OpenCloseButton")->click();
        if (!tab.portGroup()->isOpen()) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(path));
            return 1;
        }
        QCoreApplication::processEvents();

        const int length = tab.car_frame_len(1);
        QByteArray payload(length, 0);
        QRandomGenerator rng(7);
        for (char &b : payload)
            b = char(rng.bounded(256));
        auto *upper = tab.findChild<QLabel *>("car_img_original");

        const double handler = framesPerSecond(seconds, [&] { tab.car_show_image(payload.constData()); });
        const double painted = framesPerSecond(seconds, [&] {
            tab.car_show_image(payload.constData());
            // One pass of the event loop paints both views and puts them on screen together.
            QCoreApplication::processEvents();
        });

        // Whole frames through the pty, the poll timer and the decoder; the board writes as fast
        // as the program drains the pty.
        QByteArray f;
        f += char(1);
        f += char(0xFE);
        f += payload;
        f += char(0xFE);
        f += char(1);
        // The pty loses nothing, so every frame written is shown once the tab has drained it.
        qint64 written = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < qint64(seconds * 1000)) {
            board.write(f);
            ++written;
            QCoreApplication::processEvents();
        }
        // Wait for the tail: the last frame is shown when the picture stops changing.
        qint64 key = upper->pixmap(Qt::ReturnByValue).cacheKey();
        qint64 lastChange = t.elapsed();
        while (t.elapsed() - lastChange < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = upper->pixmap(Qt::ReturnByValue).cacheKey();
            if (now != key) {
                key = now;
                lastChange = t.elapsed();
            }
        }
        const double viaPort = double(written) * 1000.0 / double(lastChange);
        std::printf("%-18s %14.0f %14.0f %14.0f\n", c.name, handler, painted, viaPort);
        tab.findChild<QPushButton *>("car_OpenCloseButton")->click();
    }
    return 0;
}
