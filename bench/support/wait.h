// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QTimer>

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
