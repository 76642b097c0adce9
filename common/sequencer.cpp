// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sequencer.h"

Sequencer::Sequencer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // Pauses are short and paced to the device: a coarse timer may end them up to 5 % late.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Sequencer::runDue);
}

void Sequencer::append(const QList<Step> &steps)
{
    if (steps.isEmpty())
        return;
    const bool idle = !isBusy();
    m_queue.append(steps);
    if (idle)
        runDue();
}

void Sequencer::appendPaced(int pauseMs, const QList<std::function<void()>> &steps)
{
    // The first one's pause counts only when something runs before it.
    QList<Step> paced;
    for (const auto &run : steps)
        paced.append(Step{pauseMs, run});
    append(paced);
}

void Sequencer::clear()
{
    m_queue.clear();
    m_timer.stop();
}

void Sequencer::runDue()
{
    m_running = true;
    while (!m_queue.isEmpty()) {
        const Step step = m_queue.dequeue();
        step.run();
        if (!m_queue.isEmpty() && m_queue.head().pauseMs > 0) {
            m_timer.start(m_queue.head().pauseMs);
            m_running = false;
            return;
        }
    }
    m_running = false;
}
