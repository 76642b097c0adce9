// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/portsettings.h"

#include <QObject>
#include <QSerialPort>

class NetworkPort;
class QTimer;

// Why an open failed, for the user to act on.
struct OpenFailure
{
    QString reason;      // the system's own words; empty when there was no name to open
    QString deniedGroup; // the group owning the device, when the user may not open it for want of it
    bool inUse = false;  // another program (or another copy of this one) holds the port
};

// A serial port whose owner reads what is waiting after readyRead(), asking bytesAvailable() first.
//
// A name rfc2217://HOST:PORT or socket://HOST:PORT is a port on another machine (NetworkPort); it
// behaves as a local one to its owner, except that opening it takes time: open() then answers
// false with isOpening() true, and openFinished() follows. A dropped connection is a removal.
// When the device has gone, bytesAvailable() answers -1 and raises deviceRemoved() on the spot.
// An open port that receives nothing is also checked every kWatchMs, so that a removal is seen
// without any data; nothing polls faster than that, so an idle open port costs next to nothing.
//
// A device counts as gone when the driver says so, when its line has hung up (reads keep failing),
// when its path has disappeared, or when the path now leads to another device than the one that
// was opened: a board that is unplugged and plugged back at once takes the same name before any
// poll could see the name missing. A line that fails is reported from the event loop at once,
// without waiting for the next poll, because its read notifier fires without pause until closed.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(const QString &name = QString(), QObject *parent = nullptr);

    void setPortName(const QString &name) { m_name = name; }
    QString portName() const { return m_name; }
    QString systemLocation() const;

    // Taken at the next opening; a remote port that is open takes them at once.
    void setBaudRate(qint32 baud);
    void setDataBits(int bits);
    void setParity(int parity);
    void setStopBits(int stopBits);
    // Applied at once when the port is open; false (and lastLineError()) when the driver refuses.
    bool setFlowControl(int flow);
    PortSettings settings() const { return m_settings; }

    // True when the port is open now. A remote port answers false and goes on opening
    // (isOpening()) until openFinished().
    bool open();
    bool isOpening() const;
    bool isRemote() const { return m_remote; }
    // Why the last open() failed.
    OpenFailure lastOpenFailure() const { return m_failure; }
    // Also ends a remote opening that has not finished.
    void close();
    bool isOpen() const;
    // The remote port under this one while its name is a remote one.
    NetworkPort *networkPort() const { return m_net; }

    qint64 bytesAvailable();
    QByteArray readAll();
    qint64 write(const QByteArray &data);
    // Bytes written but not yet taken by the device.
    qint64 bytesToWrite() const;

    // The control lines of the open port. Each call answers false when the driver refuses it
    // (a pseudo terminal has no lines), with the system's reason in lastLineError(); the port
    // itself goes on working.
    bool setOutputLine(OutputLine line, bool on);
    // Holds the line in the BREAK condition until it is called with false (or the port closes).
    bool setBreak(bool on);
    bool readLines(ModemLines *lines);
    QString lastLineError() const { return m_lineError; }

    // While watched and open, the lines are read every kWatchMs and every change is reported.
    void setLinesWatched(bool watched);
    // Reads the lines now: linesChanged() when they differ from what was last reported in this
    // opening (always the first time), linesUnreadable() when the driver refuses, after which
    // they are not read again until the next opening.
    void pollLines();
    static constexpr int kWatchMs = 80;

    static QString locationOf(const QString &name);

signals:
    void readyRead();
    void deviceRemoved();
    void linesChanged(const ModemLines &lines);
    void linesUnreadable(const QString &reason);
    // A remote opening has ended: open, or failed (the reason in lastOpenFailure()).
    void openFinished(bool open);
    // "DTR", "RTS" or "BREAK": the far end of a remote port did not confirm the change.
    void lineNotConfirmed(const QString &line);

private:
    void onError(QSerialPort::SerialPortError error);
    void markLost();
    bool lineHungUp() const;
    bool pathStillLeadsToLine() const;
    void rememberLine();

    // False when the driver refuses the rate (the reason in m_failure); other settings it refuses
    // leave the port open with what it has.
    bool applySettings();
    OpenFailure describeOpenFailure() const;
    bool lineCall(unsigned long request, void *arg);
    void watch();
    void onRemoteOpened();
    void onRemoteFailed();
    void applyRemoteSettings();
    bool remoteControl(quint8 value);
    static QString rawTcpText();

    QSerialPort m_port;
    QString m_name;
    PortSettings m_settings;
    OpenFailure m_failure;
    bool m_lost = false;
    int m_failedReads = 0;  // read errors since the last successful read
    quint64 m_openings = 0; // tells a late report about an earlier opening from the current one
    // What identifies the device that was opened.
    quint64 m_lineDevice = 0;
    quint64 m_lineInode = 0;
    quint64 m_lineFilesystem = 0;

    QString m_lineError;
    bool m_breakOn = false;
    bool m_linesWatched = false;
    bool m_linesKnown = false;   // reported once in this opening
    bool m_linesRefused = false; // in this opening
    ModemLines m_lines;
    QTimer *m_watchTimer;
    NetworkPort *m_net;
    bool m_remote = false; // the name of the present (or last) opening is a remote one
};
