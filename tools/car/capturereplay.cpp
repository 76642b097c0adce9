// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/capturereplay.h"

#include <algorithm>

CaptureReplay::CaptureReplay(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &CaptureReplay::step);
}

bool CaptureReplay::start(const QString &path, qint64 bytesPerSecond)
{
    stop();
    m_file.setFileName(path);
    if (path.isEmpty() || !m_file.open(QIODevice::ReadOnly))
        return false;
    m_rate = std::max<qint64>(0, bytesPerSecond);
    m_sent = 0;
    m_size = m_file.size();
    m_clock.start();
    m_timer.start(m_rate == 0 ? 0 : kTickMs);
    return true;
}

void CaptureReplay::stop()
{
    m_timer.stop();
    m_file.close();
}

void CaptureReplay::step()
{
    // Paced by the clock, not by the ticks: late ticks catch up, one piece at a time.
    const qint64 due = m_rate == 0 ? m_sent + kPieceBytes : m_rate * m_clock.elapsed() / 1000;
    const qint64 want = std::min(due - m_sent, kPieceBytes);
    if (want > 0) {
        const QByteArray piece = m_file.read(want);
        m_sent += piece.size();
        if (!piece.isEmpty())
            emit data(piece);
        // A receiver may have stopped the replay.
        if (!isRunning())
            return;
    }
    if (m_file.atEnd()) {
        stop();
        emit finished();
    }
}
