// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QVector>

// The client side of Telnet as a serial port server speaks it (RFC 854 with the COM-PORT option of
// RFC 2217), without any socket: bytes from the server go in, the port's data, the answers owed to
// the server and the server's COM-PORT reports come out. Every byte value passes as data: 0xFF is
// sent doubled and a doubled one received is one data byte, never the start of a command.
//
// Options: we offer BINARY, SUPPRESS-GO-AHEAD and COM-PORT and accept BINARY and SUPPRESS-GO-AHEAD
// from the server (what ser2net asks for); every other option is refused. Each option's state is
// kept, so an answer is sent only when the state changes and two sides never loop.
//
// A server's subnegotiation is kept up to kMaxSubnegotiation bytes; a longer one is dropped whole,
// so a hostile server cannot make the buffer grow. A subnegotiation cut short by another command is
// dropped and the command is taken.
class TelnetCodec
{
public:
    enum : quint8 {
        IAC = 255,
        DONT = 254,
        DO = 253,
        WONT = 252,
        WILL = 251,
        SB = 250,
        SE = 240,
    };
    enum Option : quint8 { Binary = 0, SuppressGoAhead = 3, ComPort = 44 };
    // The client's COM-PORT commands; the server answers with the same number plus 100.
    enum Command : quint8 {
        SetBaudRate = 1,
        SetDataSize = 2,
        SetParity = 3,
        SetStopSize = 4,
        SetControl = 5,
        NotifyLineState = 6,
        NotifyModemState = 7,
        SetModemStateMask = 11,
    };
    // SET-CONTROL values.
    enum Control : quint8 {
        FlowNone = 1,
        FlowXonXoff = 2,
        FlowHardware = 3,
        BreakOn = 5,
        BreakOff = 6,
        DtrOn = 8,
        DtrOff = 9,
        RtsOn = 11,
        RtsOff = 12,
    };
    // NOTIFY-MODEMSTATE bits.
    enum ModemBit : quint8 { Cts = 0x10, Dsr = 0x20, Ri = 0x40, Dcd = 0x80 };

    static constexpr int kMaxSubnegotiation = 64;

    // What the server said in a COM-PORT subnegotiation: the command it answers (without the
    // 100) and the value.
    struct Report
    {
        quint8 command;
        QByteArray value;
        bool operator==(const Report &o) const { return command == o.command && value == o.value; }
    };

    enum class ComPortState { Asked, Accepted, Refused };

    // What the client sends first on a new connection.
    QByteArray start();
    // Takes bytes from the server: their data is appended to *data, the answers owed to the
    // server to *answer, the server's COM-PORT reports to *reports.
    void feed(const char *bytes, int size, QByteArray *data, QByteArray *answer, QVector<Report> *reports);

    ComPortState comPort() const { return m_comPort; }
    // Bytes of an unfinished subnegotiation held now (never above kMaxSubnegotiation).
    int held() const { return m_sub.size(); }

    // Data to send, with every 0xFF doubled.
    static QByteArray escape(const QByteArray &data);
    // A COM-PORT command with its value, escaped.
    static QByteArray command(Command cmd, const QByteArray &value);
    static QByteArray baudRate(quint32 baud);
    static QByteArray byteCommand(Command cmd, quint8 value)
    {
        return command(cmd, QByteArray(1, char(value)));
    }

private:
    enum class State { Data, Iac, Verb, SubOption, Sub, SubIac };
    enum class Side { No, Yes, WantYes };

    void takeCommand(quint8 byte, QByteArray *answer);
    void negotiate(quint8 verb, quint8 option, QByteArray *answer);
    void endSubnegotiation(QVector<Report> *reports);

    State m_state = State::Data;
    quint8 m_verb = 0;
    quint8 m_subOption = 0;
    bool m_subTooLong = false;
    QByteArray m_sub;
    Side m_local[256] = {};  // options we do
    Side m_remote[256] = {}; // options the server does
    ComPortState m_comPort = ComPortState::Asked;
};
