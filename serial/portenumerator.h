#pragma once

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

// Lists the serial ports present and reports ports that arrive or leave. The udev monitor gives
// prompt notice of real devices; a periodic rescan catches everything else, such as the extra ports
// named in PELMORA_EXTRA_PORTS (paths separated by ':'), which are present while their path exists.
class PortEnumerator : public QObject
{
    Q_OBJECT
public:
    explicit PortEnumerator(QObject *parent = nullptr);
    ~PortEnumerator() override;

    QList<PortInfo> ports() const;
    // Compares a fresh scan with the last one and reports the difference at once.
    void rescan();

signals:
    void deviceDiscovered(const PortInfo &info);
    void deviceRemoved(const PortInfo &info);

private:
    void startUdevMonitor();
    void onUdevActivity();

    QList<PortInfo> m_known;
    QTimer *m_rescanTimer;
    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

Q_DECLARE_METATYPE(PortInfo)
