// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

// Plays a recorded byte stream (such as the serial assistant's receive file) back in pieces, at a
// given number of bytes per second or as fast as the window allows, from timers: a file of any size
// holds no more than one piece in memory, and the window is served between pieces.
class CaptureReplay : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kPieceBytes = 64 * 1024;
    static constexpr int kTickMs = 20;

    explicit CaptureReplay(QObject *parent = nullptr);

    // bytesPerSecond 0: as fast as possible. False (see errorString()) when the file cannot be read.
    bool start(const QString &path, qint64 bytesPerSecond);
    // Ends a replay without finished().
    void stop();
    bool isRunning() const { return m_file.isOpen(); }
    qint64 position() const { return m_sent; }
    qint64 size() const { return m_size; }
    QString errorString() const { return m_file.errorString(); }

signals:
    void data(const QByteArray &bytes);
    // The whole file has been played.
    void finished();

private:
    void step();

    QFile m_file;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_rate = 0;
    qint64 m_sent = 0;
    qint64 m_size = 0;
};
