// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serialport.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

SerialPort::SerialPort(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
    connect(&m_port, &QSerialPort::readyRead, this, [this] { m_failedReads = 0; });
}

QString SerialPort::locationOf(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/dev/") + name;
}

QString SerialPort::systemLocation() const
{
    return locationOf(m_name);
}

bool SerialPort::open()
{
    if (m_port.isOpen())
        return true;
    m_lost = false;
    m_failedReads = 0;
    m_failure = OpenFailure();
    ++m_openings;
    if (m_name.isEmpty())
        return false;
    m_port.setPortName(systemLocation());
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_failure = describeOpenFailure();
        return false;
    }
    rememberLine();
    applySettings();
    return true;
}

OpenFailure SerialPort::describeOpenFailure() const
{
    OpenFailure f;
    f.reason = m_port.errorString();
    if (m_port.error() != QSerialPort::PermissionError)
        return f;
    // The same error comes for a device the user may not open and for a port whose lock another
    // program holds; the device's own permissions tell them apart (for the effective user, as the
    // open itself is checked).
    const QByteArray path = QFile::encodeName(systemLocation());
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0) {
        f.inUse = true;
        return f;
    }
    struct stat st = {};
    // Membership of root's group is no advice to give.
    if (::stat(path.constData(), &st) != 0 || st.st_gid == 0)
        return f;
    if (const group *g = ::getgrgid(st.st_gid))
        f.deniedGroup = QString::fromLocal8Bit(g->gr_name);
    return f;
}

void SerialPort::rememberLine()
{
    struct stat st = {};
    if (::fstat(int(m_port.handle()), &st) != 0)
        return;
    m_lineDevice = st.st_rdev;
    m_lineInode = st.st_ino;
    m_lineFilesystem = st.st_dev;
}

bool SerialPort::pathStillLeadsToLine() const
{
    struct stat st = {};
    if (::stat(QFile::encodeName(systemLocation()).constData(), &st) != 0)
        return false;
    return st.st_rdev == m_lineDevice && st.st_ino == m_lineInode && st.st_dev == m_lineFilesystem;
}

bool SerialPort::lineHungUp() const
{
    pollfd pfd{int(m_port.handle()), POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    if (!m_port.isOpen() || m_lost)
        return;
    if (error == QSerialPort::ResourceError) {
        markLost();
    } else if (error == QSerialPort::ReadError) {
        // A line whose far end has gone answers every read at once with an error or an end of
        // file; one failed read on a live line is not repeated.
        if (++m_failedReads >= 2 || lineHungUp())
            markLost();
    }
}

void SerialPort::markLost()
{
    m_lost = true;
    // The read notifier goes on firing until the port is closed, which cannot happen inside the
    // port's own error report; the next turn of the event loop reports the removal.
    const quint64 opening = m_openings;
    QMetaObject::invokeMethod(
        this,
        [this, opening] {
            if (opening != m_openings || !m_port.isOpen())
                return;
            emit deviceRemoved();
            // Nobody closed it: at least stop the failing line from being watched.
            if (m_port.isOpen() && opening == m_openings)
                m_port.close();
        },
        Qt::QueuedConnection);
}

void SerialPort::applySettings()
{
    // A setting the driver refuses is not reported: the port stays open with what it has.
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity};
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setDataBits(QSerialPort::DataBits(qBound(5, m_settings.dataBits, 8)));
    m_port.setParity(parities[qBound(0, m_settings.parity, 2)]);
    m_port.setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.clearError();
}

void SerialPort::close()
{
    m_port.close();
    m_lost = false;
    ++m_openings;
}

qint64 SerialPort::bytesAvailable()
{
    if (!m_port.isOpen())
        return 0;
    if (m_lost || !pathStillLeadsToLine()) {
        m_lost = true;
        emit deviceRemoved();
        return -1;
    }
    return m_port.bytesAvailable();
}

QByteArray SerialPort::readAll()
{
    return m_port.readAll();
}

qint64 SerialPort::write(const QByteArray &data)
{
    return m_port.write(data);
}
