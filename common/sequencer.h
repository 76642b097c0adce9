// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

// Runs timed steps one after another from the event loop, never inside a nested one: each step
// waits for the pause before it, counted from the step before. Steps appended while others wait
// go after them, so two sequences never mix; a step may append more (a send that reads its file
// a piece at a time). When nothing is waiting, the first step appended runs at once, inside the
// call. clear() drops what has not run, and nothing runs once the owner is gone.
class Sequencer : public QObject
{
    Q_OBJECT
public:
    struct Step
    {
        int pauseMs = 0; // before this step, after the one before it
        std::function<void()> run;
    };

    explicit Sequencer(QObject *parent = nullptr);

    void append(const QList<Step> &steps);
    void append(int pauseMs, std::function<void()> run) { append({Step{pauseMs, std::move(run)}}); }
    // Steps that each follow the one before after the same pause.
    void appendPaced(int pauseMs, const QList<std::function<void()>> &steps);
    // True from the first step appended until the last has run (or clear()).
    bool isBusy() const { return m_running || !m_queue.isEmpty(); }
    void clear();

private:
    void runDue();

    QQueue<Step> m_queue;
    QTimer m_timer;
    bool m_running = false;
};
