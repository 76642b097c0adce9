#pragma once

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

// Lists the serial ports present and reports ports that arrive or leave. Asking the system for its
// ports takes tens of milliseconds (every candidate device is opened), so that scan runs on a worker
// thread: at once on a udev event, and every second in case udev stays silent. The extra ports named
// in PELMORA_EXTRA_PORTS (paths separated by ':') are present while their path exists; they are
// checked on every tick, which costs a stat() each.
class PortEnumerator : public QObject
{
    Q_OBJECT
public:
    explicit PortEnumerator(QObject *parent = nullptr);
    ~PortEnumerator() override;

    // The system's ports as last scanned, then the extra ports present now.
    QList<PortInfo> ports() const;
    // Compares the present ports with those last reported and reports the difference.
    void rescan();
    // Asks the system for its ports again; the answer arrives later.
    void scanSystem();

signals:
    void deviceDiscovered(const PortInfo &info);
    void deviceRemoved(const PortInfo &info);

private:
    void startUdevMonitor();
    void onUdevActivity();
    void onSystemScanned();

    QList<PortInfo> m_system;
    QList<PortInfo> m_known;
    QTimer *m_rescanTimer;
    int m_ticks = 0;
    bool m_scanAgain = false;
    QFutureWatcher<QList<PortInfo>> m_scan;
    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

Q_DECLARE_METATYPE(PortInfo)
