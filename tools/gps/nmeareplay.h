// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/replaypacer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

// Plays a recorded NMEA log again, a line at a time, paced by ReplayPacer on a timer. The file is
// read as it plays, in lines of at most kMaxLineBytes (a longer one comes in pieces), so a log of
// any size costs no more memory than a short one. Lines that fall due together come out together,
// at most kMaxBatchBytes at a time, and the window gets its turn between batches; as fast as
// possible is thus a run of such batches. Each wait is counted from the start of the replay, so
// the timer's lateness never adds up over a long log; only a line later than kMaxLagMs moves the
// count on.
//
// A device's own sentences ("QRLOC", "QRFLE", ...) are for a live link: a line that holds one is
// left out.
class NmeaReplay : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxBatchBytes = 16 * 1024;
    // The bar's range: progress() counts in thousandths of the file.
    static constexpr int kProgressRange = 1000;
    // Lines late by more than this are not hurried: the pace goes on from the late one.
    static constexpr int kMaxLagMs = 250;

    explicit NmeaReplay(QObject *parent = nullptr);

    // From the start of the file; false (and errorString()) when it cannot be read.
    bool start(const QString &path, double speed);
    void stop();
    bool isRunning() const { return m_file.isOpen(); }
    QString errorString() const { return m_error; }
    int progress() const { return m_progress; }

    static bool isDeviceLine(const QByteArray &line);

signals:
    void sentences(const QByteArray &bytes);
    void progressChanged(int thousandths);
    // The end of the file was played.
    void finished();

private:
    void step();
    void setProgress(int thousandths);

    QFile m_file;
    QTimer m_timer;
    QElapsedTimer m_clock;
    ReplayPacer m_pacer;
    QByteArray m_next;  // read, but not due yet
    qint64 m_dueMs = 0; // when m_next is due, counted from the start
    bool m_hasNext = false;
    QString m_error;
    int m_progress = 0;
};
