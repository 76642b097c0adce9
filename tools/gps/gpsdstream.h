// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// What a TCP server sends the GPS tab, made into the bytes the sentence reader takes. Any server
// that sends NMEA (a receiver's network bridge, a tracking device's relay) passes byte for byte, so
// a device's own sentences and files work as over the other sources. gpsd is told apart by its
// greeting, a JSON object of class VERSION on the first line: it sends nothing but JSON until it is
// asked for NMEA (watchRequest()), and keeps sending JSON lines of its own between the sentences,
// which are skipped here.
//
// Memory is bounded whatever the server sends: only the first line is held, and only while it may
// still be gpsd's greeting (it begins with "{" and is at most kMaxGreetingBytes long); after that
// every byte is passed on or skipped as it comes, JSON lines of any length included.
class GpsdStream
{
public:
    static constexpr int kMaxGreetingBytes = 4096;

    struct Result
    {
        QByteArray nmea;       // what goes on to the reader
        bool askWatch = false; // the greeting was gpsd's: send watchRequest() now
    };
    Result feed(const QByteArray &chunk);

    // Asks gpsd for the receiver's sentences as they come.
    static QByteArray watchRequest() { return QByteArrayLiteral("?WATCH={\"enable\":true,\"nmea\":true};"); }

    bool isGpsd() const { return m_state == State::Gpsd; }
    // A new connection.
    void reset();

private:
    void skipJson(const char *p, const char *end, QByteArray &out);

    enum class State { Start, Greeting, Plain, Gpsd };
    State m_state = State::Start;
    QByteArray m_greeting;
    bool m_lineStart = true; // gpsd: the next byte begins a line
    bool m_inJson = false;   // gpsd: inside one of its JSON lines
};
