// SPDX-License-Identifier: GPL-3.0-or-later
#include "ser2netserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

Ser2NetServer::~Ser2NetServer()
{
    stop();
}

QString Ser2NetServer::binary()
{
    // Debian puts it in /usr/sbin, which a user's PATH may lack.
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
}

quint16 Ser2NetServer::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool Ser2NetServer::listening(quint16 port)
{
    // /proc/net/tcp: "sl local_address rem_address st ...", addresses in hex, state 0A = LISTEN.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f.at(1) == local && f.at(3) == "0A")
            return true;
    }
    return false;
}

QString Ser2NetServer::url(int line) const
{
    const Line &l = m_lines.at(line);
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(l.rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("socket"))
        .arg(l.port);
}

bool Ser2NetServer::start(const QList<Line> &lines)
{
    stop();
    m_lines = lines;
    QByteArray yaml;
    for (int i = 0; i < m_lines.size(); ++i) {
        Line &l = m_lines[i];
        if (!l.port)
            l.port = freePort();
        // Options go in brackets after the layer they are for: telnet(rfc2217,writebuf=...).
        const QByteArray telnet = l.telnetOptions.isEmpty()
                                      ? QByteArray("telnet(rfc2217)")
                                      : "telnet(rfc2217," + l.telnetOptions.toUtf8() + ")";
        const QByteArray accepter = l.rfc2217 ? telnet + ",tcp" : QByteArray("tcp");
        const QByteArray connector = l.deviceOptions.isEmpty()
                                         ? QByteArray("serialdev")
                                         : "serialdev(" + l.deviceOptions.toUtf8() + ")";
        // "local": the device's modem lines are not waited for (a pty has none).
        yaml += "connection: &line" + QByteArray::number(i) + "\n  accepter: " + accepter + ",127.0.0.1," +
                QByteArray::number(l.port) + "\n  connector: " + connector + "," +
                QFile::encodeName(l.device) + ",115200n81,local\n";
        if (!l.options.isEmpty())
            yaml += "  options:\n    " + l.options.join(QStringLiteral("\n    ")).toUtf8() + "\n";
    }
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(yaml) != yaml.size()) {
        m_error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    file.close();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(binary(), {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Ready when every port listens. Not tried with a connection: ser2net serves one client per
    // port, and a probe still being torn down would turn the test's own connection away.
    for (const Line &l : qAsConst(m_lines)) {
        QElapsedTimer clock;
        clock.start();
        while (!listening(l.port)) {
            if (clock.elapsed() > 5000 || m_process.state() != QProcess::Running) {
                m_error = QStringLiteral("ser2net did not listen on port %1").arg(l.port);
                stop();
                return false;
            }
            QThread::msleep(20);
        }
    }
    return true;
}

void Ser2NetServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}
