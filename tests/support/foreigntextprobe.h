// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO that tells whether anything opened it for reading. A reader's open() waits for a writer,
// so a thread keeps trying a non-blocking writer's open: it succeeds only while a reader waits or
// reads, is noted, and is closed at once, which hands that reader an end of file instead of a hang.
class FifoWatch
{
public:
    FifoWatch()
    {
        m_path = m_dir.filePath(QStringLiteral("pipe"));
        m_made = m_dir.isValid() && mkfifo(m_path.toLocal8Bit().constData(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this] { watch(); });
    }
    ~FifoWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isValid() const { return m_made; }
    QString path() const { return m_path; }
    bool opened() const { return m_opened; }

private:
    void watch()
    {
        const QByteArray path = m_path.toLocal8Bit();
        while (!m_stop) {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            usleep(2000);
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// The window's longest stall while it lives: the largest gap between the ticks of a 5 ms timer.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    // Includes the stall still going on, if any.
    qint64 longestMs() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A device's field that Qt would lay out as rich text: a picture of the FIFO at `picture`, then
// tables nested `depth` deep. Thousands of them used to end the program in the text layout.
inline QString markupField(const QString &picture, int depth)
{
    return QStringLiteral("<img src=\"%1\">").arg(picture) +
           QStringLiteral("<table><tr><td>").repeated(depth);
}
