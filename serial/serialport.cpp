// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serialport.h"

#include "serial/linerate.h"
#include "serial/networkport.h"
#include "serial/remoteportname.h"

#include <QFile>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

SerialPort::SerialPort(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_watchTimer(new QTimer(this))
    , m_net(new NetworkPort(this))
{
    m_watchTimer->setInterval(kWatchMs);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        m_failedReads = 0;
        emit readyRead();
    });
    connect(m_watchTimer, &QTimer::timeout, this, &SerialPort::watch);
    connect(m_net, &NetworkPort::opened, this, &SerialPort::onRemoteOpened);
    connect(m_net, &NetworkPort::openFailed, this, &SerialPort::onRemoteFailed);
    connect(m_net, &NetworkPort::readyRead, this, &SerialPort::readyRead);
    connect(m_net, &NetworkPort::connectionLost, this, &SerialPort::markLost);
    connect(m_net, &NetworkPort::linesChanged, this, &SerialPort::pollLines);
    connect(m_net, &NetworkPort::notConfirmed, this, &SerialPort::lineNotConfirmed);
}

QString SerialPort::locationOf(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || RemotePortName::isRemote(name))
        return name;
    return QStringLiteral("/dev/") + name;
}

QString SerialPort::systemLocation() const
{
    return locationOf(m_name);
}

bool SerialPort::isOpen() const
{
    // A remote port whose connection has ended stays open, as a local one whose device has gone,
    // until its owner closes it.
    return m_remote ? m_net->isOpen() || m_lost : m_port.isOpen();
}

bool SerialPort::isOpening() const
{
    return m_remote && m_net->isOpening();
}

QString SerialPort::rawTcpText()
{
    return tr("socket://是只传送数据的TCP连接，不传送串口设置和控制线");
}

bool SerialPort::open()
{
    if (isOpen() || isOpening())
        return isOpen();
    m_lost = false;
    m_failedReads = 0;
    m_failure = OpenFailure();
    ++m_openings;
    m_breakOn = false;
    m_linesKnown = false;
    m_linesRefused = false;
    m_remote = RemotePortName::isRemote(m_name);
    if (m_remote) {
        RemotePortName remote;
        if (!RemotePortName::parse(m_name, &remote)) {
            m_failure.reason = tr("“%1”不是rfc2217://主机:端口或socket://主机:端口的形式"
                                  "（IPv6地址写在方括号里，如[::1]）。")
                                   .arg(m_name);
            return false;
        }
        m_net->open(remote, m_settings);
        return false;
    }
    if (m_name.isEmpty())
        return false;
    m_port.setPortName(systemLocation());
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_failure = describeOpenFailure();
        return false;
    }
    rememberLine();
    if (!applySettings()) {
        m_port.close();
        return false;
    }
    m_watchTimer->start();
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

void SerialPort::onRemoteOpened()
{
    emit openFinished(true);
}

void SerialPort::onRemoteFailed()
{
    m_failure.reason = m_net->failure();
    emit openFinished(false);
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
            if (opening != m_openings || !isOpen())
                return;
            emit deviceRemoved();
            // Nobody closed it: at least stop the failing line from being watched.
            if (opening == m_openings)
                close();
        },
        Qt::QueuedConnection);
}

namespace {

QSerialPort::FlowControl qtFlowControl(int flow)
{
    return flow == 1   ? QSerialPort::HardwareControl
           : flow == 2 ? QSerialPort::SoftwareControl
                       : QSerialPort::NoFlowControl;
}

} // namespace

bool SerialPort::applySettings()
{
    // A setting other than the rate that the driver refuses is not reported: the port stays open
    // with what it has. A refused rate would leave the line at a speed nobody chose, where the
    // board's bytes arrive as garbage with no hint why.
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity};
    m_port.setDataBits(QSerialPort::DataBits(qBound(5, m_settings.dataBits, 8)));
    m_port.setParity(parities[qBound(0, m_settings.parity, 2)]);
    m_port.setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(qtFlowControl(m_settings.flowControl));
    m_port.clearError();
#if defined(Q_OS_LINUX)
    // QSerialPort sets a custom rate through termios2 too, but when the driver refuses it, it
    // tries the older serial_struct way and reports that one's error instead of the real reason.
    if (const int error = setLineRate(int(m_port.handle()), m_settings.baudRate)) {
        m_failure.reason = qt_error_string(error);
        return false;
    }
#else
    if (!m_port.setBaudRate(m_settings.baudRate)) {
        m_failure.reason = m_port.errorString();
        m_port.clearError();
        return false;
    }
#endif
    return true;
}

void SerialPort::setBaudRate(qint32 baud)
{
    m_settings.baudRate = baud;
    applyRemoteSettings();
}

void SerialPort::setDataBits(int bits)
{
    m_settings.dataBits = bits;
    applyRemoteSettings();
}

void SerialPort::setParity(int parity)
{
    m_settings.parity = parity;
    applyRemoteSettings();
}

void SerialPort::setStopBits(int stopBits)
{
    m_settings.stopBits = stopBits;
    applyRemoteSettings();
}

void SerialPort::applyRemoteSettings()
{
    if (m_remote)
        m_net->setSettings(m_settings);
}

bool SerialPort::setFlowControl(int flow)
{
    m_settings.flowControl = flow;
    if (m_remote) {
        if (!m_net->isOpen() || m_net->carriesSettings()) {
            m_net->setSettings(m_settings);
            return true;
        }
        m_lineError = rawTcpText();
        return false;
    }
    if (!m_port.isOpen())
        return true;
    if (m_port.setFlowControl(qtFlowControl(flow)))
        return true;
    m_lineError = m_port.errorString();
    m_port.clearError();
    return false;
}

void SerialPort::close()
{
    // A BREAK left on would hold the line low for whoever opens it next.
    if (m_breakOn && isOpen())
        setBreak(false);
    m_breakOn = false;
    m_watchTimer->stop();
    m_port.close();
    m_net->close();
    m_lost = false;
    ++m_openings;
}

bool SerialPort::lineCall(unsigned long request, void *arg)
{
    if (!m_port.isOpen()) {
        m_lineError = qt_error_string(EBADF);
        return false;
    }
    if (::ioctl(int(m_port.handle()), request, arg) == 0)
        return true;
    m_lineError = qt_error_string(errno);
    return false;
}

bool SerialPort::remoteControl(quint8 value)
{
    if (!m_net->isOpen()) {
        m_lineError = qt_error_string(EBADF);
        return false;
    }
    if (m_net->setControl(TelnetCodec::Control(value)))
        return true;
    m_lineError = rawTcpText();
    return false;
}

bool SerialPort::setOutputLine(OutputLine line, bool on)
{
    if (m_remote)
        return remoteControl(line == OutputLine::Dtr ? (on ? TelnetCodec::DtrOn : TelnetCodec::DtrOff)
                                                     : (on ? TelnetCodec::RtsOn : TelnetCodec::RtsOff));
    int bit = line == OutputLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    return lineCall(on ? TIOCMBIS : TIOCMBIC, &bit);
}

bool SerialPort::setBreak(bool on)
{
    // The break's length is timed by the caller between these two calls: tcsendbreak() would
    // block the event loop and rounds the length to tenths of a second on Linux.
    if (m_remote) {
        if (!remoteControl(on ? TelnetCodec::BreakOn : TelnetCodec::BreakOff))
            return false;
        m_breakOn = on;
        return true;
    }
    if (!lineCall(on ? TIOCSBRK : TIOCCBRK, nullptr))
        return false;
    m_breakOn = on;
    return true;
}

bool SerialPort::readLines(ModemLines *lines)
{
    if (m_remote) {
        if (m_net->isOpen() && !m_net->carriesSettings()) {
            m_lineError = rawTcpText();
            return false;
        }
        // Until the far end has reported them the lines are not known, which is no refusal.
        return m_net->lines(lines);
    }
    int bits = 0;
    if (!lineCall(TIOCMGET, &bits))
        return false;
    lines->dtr = bits & TIOCM_DTR;
    lines->rts = bits & TIOCM_RTS;
    lines->cts = bits & TIOCM_CTS;
    lines->dsr = bits & TIOCM_DSR;
    lines->dcd = bits & TIOCM_CAR;
    lines->ri = bits & TIOCM_RNG;
    return true;
}

void SerialPort::setLinesWatched(bool watched)
{
    m_linesWatched = watched;
}

void SerialPort::watch()
{
    if (!m_port.isOpen()) {
        m_watchTimer->stop();
        return;
    }
    // The same check as before every read: removal is also seen on a line that stays silent.
    if (bytesAvailable() < 0)
        return;
    if (m_linesWatched)
        pollLines();
}

void SerialPort::pollLines()
{
    if (!isOpen() || m_lost || m_linesRefused)
        return;
    ModemLines now;
    if (m_remote && m_net->carriesSettings()) {
        if (!m_net->lines(&now))
            return;
    } else if (!readLines(&now)) {
        if (m_remote) {
            m_linesRefused = true;
            emit linesUnreadable(m_lineError);
            return;
        }
        // A line that has gone away fails too; that is reported as the removal, not as this.
        if (lineHungUp() || !pathStillLeadsToLine())
            return;
        // A driver that refuses once refuses every time.
        m_linesRefused = true;
        emit linesUnreadable(m_lineError);
        return;
    }
    if (m_linesKnown && now == m_lines)
        return;
    m_linesKnown = true;
    m_lines = now;
    emit linesChanged(now);
}

qint64 SerialPort::bytesAvailable()
{
    if (m_remote) {
        // What arrived before the connection ended is still read.
        if (const qint64 held = m_net->bytesAvailable())
            return held;
        if (m_lost) {
            emit deviceRemoved();
            return -1;
        }
        return 0;
    }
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
    return m_remote ? m_net->readAll() : m_port.readAll();
}

qint64 SerialPort::write(const QByteArray &data)
{
    return m_remote ? m_net->write(data) : m_port.write(data);
}

qint64 SerialPort::bytesToWrite() const
{
    return m_remote ? m_net->bytesToWrite() : m_port.bytesToWrite();
}
