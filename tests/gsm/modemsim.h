// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "boardlistener.h"

// A modem on the far end of a pty. It takes commands ended by CR, and message text or data ended by
// ctrl-Z after the "> " prompt, and answers as a SIM900-type module does, with result codes framed
// by CR LF. Everything it heard is kept with the time it arrived.
class ModemSim
{
public:
    explicit ModemSim(PtyBoard *board)
        : m_board(board)
        , m_listener(board)
    {
        m_listener.onPiece = [this](const QByteArray &piece) { feed(piece); };
    }

    BoardListener &heard() { return m_listener; }
    // The writes as they arrived, without their times.
    QList<QByteArray> writes() const
    {
        QList<QByteArray> out;
        for (const auto &p : m_listener.pieces)
            out << p.second;
        return out;
    }
    void unsolicited(const QByteArray &line) { m_board->write("\r\n" + line + "\r\n"); }

private:
    void feed(const QByteArray &piece)
    {
        m_pending += piece;
        for (;;) {
            if (m_body) {
                const int end = m_pending.indexOf('\x1A');
                if (end < 0)
                    return;
                m_pending.remove(0, end + 1);
                m_body = false;
                m_board->write(m_bodyReply);
                continue;
            }
            const int end = m_pending.indexOf('\r');
            if (end < 0)
                return;
            const QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            answer(line);
        }
    }

    void answer(const QByteArray &command)
    {
        if (command == "AT+CSQ") {
            m_board->write("\r\n+CSQ: 16,0\r\n\r\nOK\r\n");
        } else if (command.startsWith("AT+CMGS=")) {
            m_body = true;
            m_bodyReply = "\r\n+CMGS: 7\r\n\r\nOK\r\n";
            m_board->write("\r\n> ");
        } else if (command == "AT+CIPSEND") {
            m_body = true;
            m_bodyReply = "\r\nSEND OK\r\n";
            m_board->write("> ");
        } else if (!command.isEmpty()) {
            m_board->write("\r\nOK\r\n");
        }
    }

    PtyBoard *m_board;
    BoardListener m_listener;
    QByteArray m_pending;
    bool m_body = false;
    QByteArray m_bodyReply;
};
