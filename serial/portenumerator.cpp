#include "serial/portenumerator.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

#include <QtConcurrent>

namespace {
// Short enough that a removal is noticed well within the one-second reconnect rhythm.
constexpr int kRescanIntervalMs = 250;
constexpr int kTicksPerSystemScan = 4;

QList<PortInfo> systemPorts()
{
    QList<PortInfo> list;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        list.append({info.portName(), info.description(), info.systemLocation()});
    return list;
}
} // namespace

PortEnumerator::PortEnumerator(QObject *parent)
    : QObject(parent)
    , m_rescanTimer(new QTimer(this))
{
    qRegisterMetaType<PortInfo>();
    m_system = systemPorts();
    m_known = ports();
    startUdevMonitor();
    connect(&m_scan, &QFutureWatcher<QList<PortInfo>>::finished, this, &PortEnumerator::onSystemScanned);
    connect(m_rescanTimer, &QTimer::timeout, this, [this] {
        if (++m_ticks % kTicksPerSystemScan == 0)
            scanSystem();
        rescan();
    });
    m_rescanTimer->start(kRescanIntervalMs);
}

PortEnumerator::~PortEnumerator()
{
    m_scan.waitForFinished();
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

QList<PortInfo> PortEnumerator::ports() const
{
    QList<PortInfo> list = m_system;
    const QStringList extras =
        QString::fromLocal8Bit(qgetenv("PELMORA_EXTRA_PORTS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &path : extras) {
        if (QFileInfo::exists(path))
            list.append({path, QString(), path});
    }
    return list;
}

void PortEnumerator::rescan()
{
    const QList<PortInfo> now = ports();
    if (now == m_known)
        return;
    const QList<PortInfo> before = m_known;
    m_known = now;
    for (const PortInfo &p : before) {
        if (!now.contains(p))
            emit deviceRemoved(p);
    }
    for (const PortInfo &p : now) {
        if (!before.contains(p))
            emit deviceDiscovered(p);
    }
}

void PortEnumerator::scanSystem()
{
    if (m_scan.isRunning()) {
        m_scanAgain = true;
        return;
    }
    m_scan.setFuture(QtConcurrent::run(systemPorts));
}

void PortEnumerator::onSystemScanned()
{
    m_system = m_scan.result();
    rescan();
    if (m_scanAgain) {
        m_scanAgain = false;
        scanSystem();
    }
}

void PortEnumerator::startUdevMonitor()
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return;
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr);
    if (udev_monitor_enable_receiving(m_monitor) < 0)
        return;
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PortEnumerator::onUdevActivity);
}

void PortEnumerator::onUdevActivity()
{
    while (udev_device *dev = udev_monitor_receive_device(m_monitor))
        udev_device_unref(dev);
    scanSystem();
}
