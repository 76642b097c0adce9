// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ptyboard.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSocketNotifier>

#include <functional>
#include <unistd.h>

// Everything the board receives, with the time each piece arrived (milliseconds on the listener's
// own clock, which now() reads). A reply hook sees every piece as it arrives and may answer through
// the board.
class BoardListener : public QObject
{
public:
    explicit BoardListener(PtyBoard *board)
        : m_notifier(board->masterFd(), QSocketNotifier::Read)
        , m_fd(board->masterFd())
    {
        m_clock.start();
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    }
    void drain()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return;
            const QByteArray piece(buf, int(n));
            pieces.append({m_clock.elapsed(), piece});
            if (onPiece)
                onPiece(piece);
        }
    }
    qint64 now() const { return m_clock.elapsed(); }
    QByteArray all() const
    {
        QByteArray out;
        for (const auto &p : pieces)
            out += p.second;
        return out;
    }
    QList<QPair<qint64, QByteArray>> pieces;
    std::function<void(const QByteArray &)> onPiece;

private:
    QSocketNotifier m_notifier;
    int m_fd;
    QElapsedTimer m_clock;
};
