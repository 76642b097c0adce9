// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A board on the far end of a pseudo-terminal. The program sees it at a fixed path (a symbolic
// link to the pty's slave side), which tests list in PELMORA_EXTRA_PORTS. Unplugging closes the
// board's end and removes the link; plugging in again links the same path to a fresh pty.
class PtyBoard
{
public:
    explicit PtyBoard(const QString &linkPath);
    ~PtyBoard();

    QString path() const { return m_link; }
    bool isPlugged() const { return m_master >= 0; }
    bool plug();
    void unplug();

    // Writes everything (the pty takes it in pieces when it is full).
    bool write(const QByteArray &data);
    // Reads what has arrived within the time given, until at least minBytes are there.
    QByteArray read(int minBytes = 1, int timeoutMs = 2000);
    // Reads whatever arrives within the time given.
    QByteArray readFor(int timeoutMs);
    int masterFd() const { return m_master; }
    // The board's own copy of the slave side: its termios are what the program set on the line.
    int slaveFd() const { return m_slave; }

    // Puts the given paths into PELMORA_EXTRA_PORTS.
    static void listPorts(const QStringList &paths);

private:
    QString m_link;
    int m_master = -1;
    int m_slave = -1;
};
