// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

struct PortInfo
{
    QString portName;     // what the lists show: ttyUSB0, or the path of an extra port
    QString friendlyName; // the device's description
    QString location;     // what is opened
    bool operator==(const PortInfo &o) const { return portName == o.portName && location == o.location; }
};

// Lists the serial ports present and reports ports that arrive or leave.
//
// Asking the system for its ports takes tens of milliseconds (every candidate device is looked at),
// far too much to do every second in a program that sits open all day. That full scan runs on a
// worker thread, and only when something may have changed: on a udev event for a tty, or when the
// names under /sys/class/tty differ from the last look (udev may be absent or silent, as in
// containers). The extra ports named in PELMORA_EXTRA_PORTS (paths separated by ':') are present
// while their path exists, which costs a stat() each. Those two cheap looks run twice a second, so
// a device that comes or goes is seen well within a second.
class PortEnumerator : public QObject
{
    Q_OBJECT
public:
    // How often the cheap looks run.
    static constexpr int kCheckIntervalMs = 500;

    explicit PortEnumerator(QObject *parent = nullptr);
    // Starts the system scan of the first enumerator made after it, so that the scan runs while
    // the program sets up; main() calls it before the application object exists.
    static void startFirstScan();
    ~PortEnumerator() override;

    // The system's ports as last scanned, then the extra ports present now.
    QList<PortInfo> ports();
    // Compares the present ports with those last reported and reports the difference.
    void rescan();
    // Asks the system for its ports again; the answer arrives later.
    void scanSystem();

    // The names under /sys/class/tty, which change whenever a tty device comes or goes.
    static QByteArray ttyNames();

signals:
    void deviceDiscovered(const PortInfo &info);
    void deviceRemoved(const PortInfo &info);
    // The present ports differ from the last report (after the two signals above).
    void portsChanged();

private:
    void check();
    void startUdevMonitor();
    void onUdevActivity();
    void onSystemScanned();
    // The first scan runs while the window is being built; the first look at the list waits for it.
    void takeFirstScan();
    QList<PortInfo> presentPorts() const;

    QList<PortInfo> m_system;
    bool m_firstScanPending = true;
    QList<PortInfo> m_known;
    QByteArray m_ttyNames;
    QTimer *m_checkTimer;
    bool m_scanAgain = false;
    QFutureWatcher<QList<PortInfo>> m_scan;
    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

Q_DECLARE_METATYPE(PortInfo)
