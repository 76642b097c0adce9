// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/telnetcodec.h"

#include <cstring>

namespace {

// Options we agree to do on our own side: a DO for any other option is answered with WONT.
bool weDo(quint8 option)
{
    return option == TelnetCodec::Binary || option == TelnetCodec::SuppressGoAhead ||
           option == TelnetCodec::ComPort;
}

// Options the server may do: a WILL for any other option, COM-PORT included, is answered with
// DONT.
bool serverMay(quint8 option)
{
    return option == TelnetCodec::Binary || option == TelnetCodec::SuppressGoAhead;
}

// The three bytes of a negotiation, IAC followed by the verb and the option number.
QByteArray verb(quint8 v, quint8 option)
{
    const char bytes[] = {char(TelnetCodec::IAC), char(v), char(option)};
    return QByteArray(bytes, 3);
}

} // namespace

// Offers WILL for three options and asks DO for two, marking each WantYes so the server's agreeing
// reply is not answered again; a second call finds no option at No and returns nothing.
QByteArray TelnetCodec::start()
{
    QByteArray out;
    for (quint8 option : {Binary, SuppressGoAhead, ComPort}) {
        if (m_local[option] == Side::No) {
            m_local[option] = Side::WantYes;
            out += verb(WILL, option);
        }
    }
    for (quint8 option : {Binary, SuppressGoAhead}) {
        if (m_remote[option] == Side::No) {
            m_remote[option] = Side::WantYes;
            out += verb(DO, option);
        }
    }
    return out;
}

void TelnetCodec::feed(const char *bytes, int size, QByteArray *data, QByteArray *answer,
                       QVector<Report> *reports)
{
    const char *p = bytes;
    const char *const end = bytes + size;
    while (p < end) {
        if (m_state == State::Data) {
            // The common case: a run of plain data up to the next IAC, taken whole.
            const void *iac = std::memchr(p, IAC, size_t(end - p));
            const char *stop = iac ? static_cast<const char *>(iac) : end;
            data->append(p, int(stop - p));
            p = stop;
            if (p == end)
                break;
            // The IAC itself is skipped; if it was the last byte of this call, m_state stays Iac
            // and the next feed goes on from there.
            m_state = State::Iac;
            ++p;
            continue;
        }
        // Every state but Data takes one byte at a time, so a command split across two feed calls
        // is taken as if it came whole.
        const quint8 b = quint8(*p++);
        switch (m_state) {
        case State::Data:
            break;
        case State::Iac:
            // IAC IAC is the escaped data byte 0xFF.
            if (b == IAC) {
                data->append(char(IAC));
                m_state = State::Data;
            } else {
                takeCommand(b, answer);
            }
            break;
        case State::Verb:
            // The option byte that completes IAC verb option.
            negotiate(m_verb, b, answer);
            m_state = State::Data;
            break;
        case State::SubOption:
            // The byte after IAC SB names the option; the buffer and the overflow flag of an
            // earlier subnegotiation are cleared here.
            m_subOption = b;
            m_sub.clear();
            m_subTooLong = false;
            m_state = State::Sub;
            break;
        case State::Sub:
            if (b == IAC) {
                m_state = State::SubIac;
            } else if (m_sub.size() < kMaxSubnegotiation) {
                m_sub.append(char(b));
            } else {
                // Bytes beyond the limit are not kept, and the flag makes endSubnegotiation drop
                // the whole subnegotiation.
                m_subTooLong = true;
            }
            break;
        case State::SubIac:
            if (b == IAC) {
                // A doubled IAC inside a subnegotiation counts as one byte against the limit.
                if (m_sub.size() < kMaxSubnegotiation)
                    m_sub.append(char(IAC));
                else
                    m_subTooLong = true;
                m_state = State::Sub;
            } else if (b == SE) {
                endSubnegotiation(reports);
                m_state = State::Data;
            } else {
                // Another command inside: the subnegotiation is broken off and the command taken.
                m_sub.clear();
                takeCommand(b, answer);
            }
            break;
        }
    }
}

void TelnetCodec::takeCommand(quint8 byte, QByteArray *answer)
{
    Q_UNUSED(answer);
    switch (byte) {
    case WILL:
    case WONT:
    case DO:
    case DONT:
        // The verb is kept until the next byte, its option, arrives.
        m_verb = byte;
        m_state = State::Verb;
        break;
    case SB:
        m_state = State::SubOption;
        break;
    default:
        // NOP, GA, a stray SE, DM, BRK and the like carry nothing for a serial port.
        m_state = State::Data;
        break;
    }
}

void TelnetCodec::negotiate(quint8 v, quint8 option, QByteArray *answer)
{
    switch (v) {
    case DO: {
        // DO: if our side is WantYes (offered by start), the DO is the agreement and nothing is
        // sent; only from No is WILL sent, and from Yes nothing, so a repeated DO Binary gets no
        // answer.
        Side &s = m_local[option];
        if (!weDo(option)) {
            *answer += verb(WONT, option);
        } else if (s != Side::Yes) {
            if (s == Side::No)
                *answer += verb(WILL, option);
            s = Side::Yes;
        }
        // Every DO COM-PORT, repeated or not, marks COM-PORT accepted.
        if (option == ComPort && weDo(option))
            m_comPort = ComPortState::Accepted;
        break;
    }
    case DONT: {
        Side &s = m_local[option];
        // WONT is sent only when we were Yes; an offer still pending (WantYes) is dropped without
        // an answer.
        if (s == Side::Yes)
            *answer += verb(WONT, option);
        s = Side::No;
        if (option == ComPort)
            m_comPort = ComPortState::Refused;
        break;
    }
    case WILL: {
        Side &s = m_remote[option];
        // WILL from the server mirrors the DO case on the remote side: agreed after our DO without
        // reply, answered with DO only from No.
        if (!serverMay(option)) {
            *answer += verb(DONT, option);
        } else if (s != Side::Yes) {
            if (s == Side::No)
                *answer += verb(DO, option);
            s = Side::Yes;
        }
        break;
    }
    case WONT: {
        Side &s = m_remote[option];
        // Only a server option that was on is acknowledged with DONT.
        if (s == Side::Yes)
            *answer += verb(DONT, option);
        s = Side::No;
        break;
    }
    }
}

void TelnetCodec::endSubnegotiation(QVector<Report> *reports)
{
    // Only a whole COM-PORT subnegotiation whose first byte is above 100 becomes a report: for
    // example 101 followed by four bytes gives Report{1, those four bytes}.
    const bool whole = !m_subTooLong;
    m_subTooLong = false;
    // A server's reports carry the command number plus 100.
    if (whole && m_subOption == ComPort && !m_sub.isEmpty() && quint8(m_sub.at(0)) > 100)
        reports->append({quint8(quint8(m_sub.at(0)) - 100), m_sub.mid(1)});
    m_sub.clear();
}

QByteArray TelnetCodec::escape(const QByteArray &data)
{
    // Without any 0xFF the input is returned as it is.
    if (!data.contains(char(IAC)))
        return data;
    QByteArray out;
    // Each 0xFF adds exactly one byte, so the reserve is the final size.
    out.reserve(data.size() + data.count(char(IAC)));
    for (const char c : data) {
        out.append(c);
        if (quint8(c) == IAC)
            out.append(c);
    }
    return out;
}

QByteArray TelnetCodec::command(Command cmd, const QByteArray &value)
{
    QByteArray out;
    // IAC SB COM-PORT command, the escaped value, IAC SE; the command numbers are all below 255
    // and need no escaping.
    out.append(char(IAC)).append(char(SB)).append(char(ComPort)).append(char(cmd));
    out.append(escape(value));
    out.append(char(IAC)).append(char(SE));
    return out;
}

QByteArray TelnetCodec::baudRate(quint32 baud)
{
    // Four bytes, most significant first: 115200 is 0x0001C200 and goes out as 00 01 C2 00.
    const char value[] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
    return command(SetBaudRate, QByteArray(value, 4));
}
