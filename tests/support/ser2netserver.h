// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real ser2net (4.x) on 127.0.0.1, serving devices of the test (the slave side of a pty board)
// on free ports: over RFC 2217 (Telnet with the COM-PORT option) or as raw TCP. It runs in the
// foreground and is killed by stop() or the destructor.
class Ser2NetServer
{
public:
    struct Line
    {
        QString device;
        bool rfc2217 = true;
        quint16 port = 0; // 0: a free one is chosen
        // ser2net's connection options, "name: value" each, such as "chardelay: false".
        QStringList options = {};
        // Options of the serial device itself, such as "readbuf=65536" (bytes read from it at once).
        QString deviceOptions = {};
        // Options of the Telnet layer of an RFC 2217 line, such as "writebuf=65536".
        QString telnetOptions = {};
    };

    ~Ser2NetServer();

    // The ser2net binary, or empty when it is not installed.
    static QString binary();
    // A TCP port on 127.0.0.1 that nobody listens on now.
    static quint16 freePort();

    // Starts serving the lines and waits until every port accepts connections.
    bool start(const QList<Line> &lines);
    // Kills the server at once, as a crash or a pulled cable would end it.
    void stop();
    quint16 port(int line = 0) const { return m_lines.value(line).port; }
    QString url(int line = 0) const;
    QString error() const { return m_error; }
    // The server's process, to see what it costs.
    qint64 pid() const { return m_process.processId(); }
    // Whether something listens on 127.0.0.1:port.
    static bool listening(quint16 port);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QList<Line> m_lines;
    QString m_error;
};
