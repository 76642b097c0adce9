// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/wait.h"

#include <QEventLoop>
#include <QTimer>

bool waitProcessingEvents(int milliseconds)
{
    QEventLoop loop;
    bool timeUp = false;
    // The timer belongs to the loop, and a negative time is clamped to 0. If anything else quits
    // the loop first, timeUp stays false.
    QTimer::singleShot(qMax(0, milliseconds), Qt::PreciseTimer, &loop, [&] {
        timeUp = true;
        loop.quit();
    });
    loop.exec();
    return timeUp;
}
