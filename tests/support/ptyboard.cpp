// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyBoard::PtyBoard(const QString &linkPath)
    : m_link(linkPath)
{
}

PtyBoard::~PtyBoard()
{
    unplug();
}

bool PtyBoard::plug()
{
    unplug();
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        return false;
    // Raw on both sides: the board sees exactly the bytes that were written.
    termios t;
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    tcgetattr(m_master, &t);
    cfmakeraw(&t);
    tcsetattr(m_master, TCSANOW, &t);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    QFile::remove(m_link);
    return symlink(name, QFile::encodeName(m_link).constData()) == 0;
}

void PtyBoard::unplug()
{
    QFile::remove(m_link);
    if (m_master >= 0)
        ::close(m_master);
    // Our copy of the slave side is kept open until now so that the program's first open finds
    // the line set up; without a master it reports an error to whoever still holds it.
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

bool PtyBoard::write(const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    QElapsedTimer timer;
    timer.start();
    while (left > 0 && timer.elapsed() < 10000) {
        const ssize_t n = ::write(m_master, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno != EAGAIN)
            return false;
        // The pty is full: let the program's event loop drain it.
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, 1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return left == 0;
}

QByteArray PtyBoard::read(int minBytes, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    char buf[4096];
    while (out.size() < minBytes && timer.elapsed() < timeoutMs) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        pollfd pfd{m_master, POLLIN, 0};
        ::poll(&pfd, 1, 1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return out;
}

QByteArray PtyBoard::readFor(int timeoutMs)
{
    return read(INT_MAX, timeoutMs);
}

void PtyBoard::listPorts(const QStringList &paths)
{
    qputenv("PELMORA_EXTRA_PORTS", paths.join(QLatin1Char(':')).toLocal8Bit());
}
