// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/portenumerator.h"

#include "serial/remoteportname.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <dirent.h>
#include <libudev.h>
#include <utility>

#include <QtConcurrent>

namespace {

QList<PortInfo> systemPorts()
{
    QList<PortInfo> list;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        list.append({info.portName(), info.description(), info.systemLocation()});
    return list;
}

// The scan startFirstScan() began, until an enumerator takes it.
struct EarlyScan
{
    QFuture<QList<PortInfo>> future;
    bool pending = false;
};

EarlyScan &earlyScan()
{
    // One shared scan slot for the whole program, filled by startFirstScan() and emptied by the
    // first enumerator.
    static EarlyScan scan;
    return scan;
}

QFuture<QList<PortInfo>> firstScan()
{
    EarlyScan &early = earlyScan();
    // Without an early scan, or after another enumerator took it, a new scan starts.
    if (!early.pending)
        return QtConcurrent::run(systemPorts);
    early.pending = false;
    return std::exchange(early.future, QFuture<QList<PortInfo>>());
}

} // namespace

void PortEnumerator::startFirstScan()
{
    // Runs systemPorts() on a worker thread at once; calling it again replaces a scan not yet
    // taken.
    earlyScan() = {QtConcurrent::run(systemPorts), true};
}

PortEnumerator::PortEnumerator(QObject *parent)
    : QObject(parent)
    , m_ttyNames(ttyNames())
    , m_checkTimer(new QTimer(this))
{
    qRegisterMetaType<PortInfo>();
    // The watcher is connected before its future is set, so a finished signal for a scan that is
    // already done is not missed.
    connect(&m_scan, &QFutureWatcher<QList<PortInfo>>::finished, this, &PortEnumerator::onSystemScanned);
    m_scan.setFuture(firstScan());
    startUdevMonitor();
    m_checkTimer->setObjectName(QStringLiteral("portCheck"));
    connect(m_checkTimer, &QTimer::timeout, this, &PortEnumerator::check);
    m_checkTimer->start(kCheckIntervalMs);
}

PortEnumerator::~PortEnumerator()
{
    // The destructor does not return while a worker scan is still running.
    m_scan.waitForFinished();
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

QByteArray PortEnumerator::ttyNames()
{
    QByteArray names;
    // Without /sys/class/tty the names are always empty, so they never differ and only udev events
    // start scans.
    DIR *dir = ::opendir("/sys/class/tty");
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        names += entry->d_name;
        names += '\n';
    }
    ::closedir(dir);
    return names;
}

void PortEnumerator::takeFirstScan()
{
    if (!m_firstScanPending)
        return;
    m_firstScanPending = false;
    // Blocks until the first scan is done; m_known is set to that list, so the ports present at
    // start are never reported as discovered.
    m_scan.waitForFinished();
    m_system = m_scan.result();
    m_known = presentPorts();
}

QList<PortInfo> PortEnumerator::presentPorts() const
{
    QList<PortInfo> list = m_system;
    const QStringList extras =
        RemotePortName::splitList(QString::fromLocal8Bit(qgetenv("PELMORA_EXTRA_PORTS")));
    for (const QString &path : extras) {
        // A port on another machine is always listed: whether it is there shows when it is opened.
        if (RemotePortName::isRemote(path))
            list.append({path, RemotePortName::description(path), path});
        else if (QFileInfo::exists(path))
            list.append({path, QString(), path});
    }
    return list;
}

QList<PortInfo> PortEnumerator::ports()
{
    takeFirstScan();
    return presentPorts();
}

void PortEnumerator::rescan()
{
    // Equality looks at portName and location only, so a changed description alone reports
    // nothing.
    const QList<PortInfo> now = ports();
    if (now == m_known)
        return;
    const QList<PortInfo> before = m_known;
    m_known = now;
    for (const PortInfo &p : before) {
        // Removals are reported before arrivals, and portsChanged() after both.
        if (!now.contains(p))
            emit deviceRemoved(p);
    }
    for (const PortInfo &p : now) {
        if (!before.contains(p))
            emit deviceDiscovered(p);
    }
    emit portsChanged();
}

void PortEnumerator::check()
{
    const QByteArray names = ttyNames();
    // Only changed names cost a full scan; rescan() runs each time because the extra ports are
    // looked at by path.
    if (names != m_ttyNames) {
        m_ttyNames = names;
        scanSystem();
    }
    rescan();
}

void PortEnumerator::scanSystem()
{
    // One scan runs at a time; any number of requests during it become a single scan afterwards,
    // so a change during a scan is not lost.
    if (m_scan.isRunning()) {
        m_scanAgain = true;
        return;
    }
    m_scan.setFuture(QtConcurrent::run(systemPorts));
}

void PortEnumerator::onSystemScanned()
{
    // Nobody has asked for the list yet, so the first scan is taken without reporting anything.
    if (m_firstScanPending) {
        takeFirstScan();
    } else {
        m_system = m_scan.result();
        rescan();
    }
    if (m_scanAgain) {
        m_scanAgain = false;
        scanSystem();
    }
}

void PortEnumerator::startUdevMonitor()
{
    m_udev = udev_new();
    // Each failure leaves no notifier; the timer's look at /sys/class/tty then finds changes
    // alone.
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
    // Every queued event is read and released so the notifier does not fire again for them; what
    // they say is not used.
    while (udev_device *dev = udev_monitor_receive_device(m_monitor))
        udev_device_unref(dev);
    // The names have changed too: no second scan for the same event at the next look.
    m_ttyNames = ttyNames();
    scanSystem();
}
