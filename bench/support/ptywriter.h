// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

// Writes `total` bytes of `data` (over and over from its start when total is larger) into a pty's
// master side from a thread of its own, as fast as the pty takes them. Destroying it stops it.
class PtyWriter
{
public:
    PtyWriter(int fd, QByteArray data, qint64 total)
        : m_data(std::move(data))
        , m_thread([fd, total, this] {
            qint64 left = m_data.isEmpty() ? 0 : total;
            qint64 offset = 0;
            while (left > 0 && !m_stop) {
                const qint64 n = qMin<qint64>(left, qMin<qint64>(65536, m_data.size() - offset));
                const ssize_t w = ::write(fd, m_data.constData() + offset, size_t(n));
                if (w > 0) {
                    left -= w;
                    offset = (offset + w) % m_data.size();
                    continue;
                }
                if (w < 0 && errno != EAGAIN)
                    break;
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        })
    {
    }
    PtyWriter(int fd, const QByteArray &data)
        : PtyWriter(fd, data, data.size())
    {
    }
    ~PtyWriter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    const QByteArray m_data;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
