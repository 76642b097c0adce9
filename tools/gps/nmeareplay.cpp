// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/nmeareplay.h"

#include "tools/gps/deviceprotocol.h"

// The timer is single-shot so that each step() alone picks when the next one runs: at once to give
// the window its turn, or after the wait until the next line is due.
NmeaReplay::NmeaReplay(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NmeaReplay::step);
}

bool NmeaReplay::isDeviceLine(const QByteArray &line)
{
    // Every "$" in the line is checked, each name ending at the next "," or "*" or the line's end,
    // so a device sentence after an NMEA one still leaves the line out.
    for (int at = line.indexOf('$'); at >= 0; at = line.indexOf('$', at + 1)) {
        int end = at + 1;
        while (end < line.size() && line.at(end) != ',' && line.at(end) != '*')
            ++end;
        if (DeviceProtocol::handles(line.constData() + at + 1, end - at - 1))
            return true;
    }
    return false;
}

bool NmeaReplay::start(const QString &path, double speed)
{
    stop();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    m_error.clear();
    // Due times count from zero on the freshly started m_clock, and the pacer starts anew.
    m_pacer = ReplayPacer(speed);
    m_hasNext = false;
    m_next.clear();
    m_dueMs = 0;
    setProgress(0);
    m_clock.start();
    m_timer.start(0);
    return true;
}

void NmeaReplay::stop()
{
    m_timer.stop();
    m_file.close();
    m_next.clear();
    m_hasNext = false;
}

void NmeaReplay::setProgress(int thousandths)
{
    if (thousandths == m_progress)
        return;
    m_progress = thousandths;
    emit progressChanged(thousandths);
}

void NmeaReplay::step()
{
    QByteArray batch;
    const auto flush = [&] {
        const qint64 size = m_file.size();
        // Thousandths of the bytes read: 2500 of 10000 gives 250, and an empty file counts as
        // done.
        setProgress(size > 0 ? int(m_file.pos() * kProgressRange / size) : kProgressRange);
        if (!batch.isEmpty())
            emit sentences(batch);
    };
    for (;;) {
        if (!m_hasNext) {
            if (m_file.atEnd()) {
                stop();
                if (!batch.isEmpty())
                    emit sentences(batch);
                setProgress(kProgressRange);
                emit finished();
                return;
            }
            m_next = m_file.readLine(kMaxLineBytes);
            // An empty line before the end of the file can only mean the read failed.
            if (m_next.isEmpty() && !m_file.atEnd()) {
                // A read error: what was read is shown, and errorString() says why it ended.
                m_error = m_file.errorString();
                stop();
                if (!batch.isEmpty())
                    emit sentences(batch);
                emit finished();
                return;
            }
            // Device lines are skipped before pacing, so they add no delay.
            if (isDeviceLine(m_next))
                continue;
            m_dueMs += m_pacer.delayBefore(m_next);
            m_hasNext = true;
        }
        qint64 wait = m_dueMs - m_clock.elapsed();
        // Due 1000 ms but 1400 ms elapsed: the wait is -400, past kMaxLagMs, so m_dueMs becomes
        // 1400 and later lines keep their spacing from now.
        if (wait < -kMaxLagMs) {
            // The window was held up (the map starting, a machine under load): go on from here at
            // the same pace rather than pour out all that fell due meanwhile.
            m_dueMs -= wait;
            wait = 0;
        }
        if (wait > 0) {
            // Lines already due go out before the wait, not after it.
            flush();
            m_timer.start(int(qMin<qint64>(wait, INT_MAX)));
            return;
        }
        batch += m_next;
        m_hasNext = false;
        // The check comes after appending, so a batch may run over by up to one line.
        if (batch.size() >= kMaxBatchBytes) {
            flush();
            // The window's turn: the batches after this one go from the event loop.
            m_timer.start(0);
            return;
        }
    }
}
