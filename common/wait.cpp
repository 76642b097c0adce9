#include "common/wait.h"

#include <QEventLoop>
#include <QTimer>

void waitProcessingEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
