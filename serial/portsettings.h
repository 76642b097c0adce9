// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Values as the settings lists hand them over: baud rate as the number, data bits 5-8,
// parity none 0 / odd 1 / even 2, stop bits one 0 / two 2, flow control none 0 /
// hardware (RTS/CTS) 1 / software (XON/XOFF) 2.
struct PortSettings
{
    qint32 baudRate = 115200;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 0;
    int flowControl = 0;
    int timeoutMs = 10;
};

// The modem control lines: DTR and RTS go out to the device, the other four come in from it.
struct ModemLines
{
    bool dtr = false;
    bool rts = false;
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;

    bool operator==(const ModemLines &o) const
    {
        return dtr == o.dtr && rts == o.rts && cts == o.cts && dsr == o.dsr && dcd == o.dcd && ri == o.ri;
    }
    bool operator!=(const ModemLines &o) const { return !(*this == o); }
};

enum class OutputLine { Dtr, Rts };
