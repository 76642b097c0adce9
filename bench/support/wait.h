// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Lets the program under measurement run for a while, as a user would wait and watch: the
// benchmarks and the picture tool drive the window from outside, like a test. (The program itself
// never waits like this: it runs its timed steps from its one event loop.) False when the wait was
// cut short because the application is quitting.
inline bool waitProcessingEvents(int milliseconds)
{
    QEventLoop loop;
    bool timeUp = false;
    QTimer::singleShot(qMax(0, milliseconds), Qt::PreciseTimer, &loop, [&] {
        timeUp = true;
        loop.quit();
    });
    loop.exec();
    return timeUp;
}

// Runs the event loop until done() or the time is up, looking every checkMs.
inline void waitUntil(const std::function<bool()> &done, int timeoutMs, int checkMs = 5)
{
    QEventLoop loop;
    QTimer check;
    QElapsedTimer t;
    t.start();
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || t.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(checkMs);
    if (!done())
        loop.exec();
}
