// SPDX-License-Identifier: GPL-3.0-or-later
// The Telnet / RFC 2217 codec of remote ports and the names of remote ports, without any socket.
#include "serial/remoteportname.h"
#include "serial/telnetcodec.h"

#include <QtTest>

namespace {

// Collects the three outputs of TelnetCodec::feed: plain data, bytes to send back, and decoded
// reports. Each call appends to them, so a test sees one result however the input was cut.
struct Fed
{
    QByteArray data, answer;
    QVector<TelnetCodec::Report> reports;
};

// Feeds the bytes in pieces of the given size (0: all at once).
Fed feed(TelnetCodec &codec, const QByteArray &bytes, int piece = 0)
{
    Fed f;
    // A piece of 0 means one call with the whole buffer; qMax keeps the step at 1 for an empty
    // buffer, where the loop then runs no times. Example: 10 bytes in pieces of 3 are fed as 3, 3,
    // 3 and 1.
    const int step = piece > 0 ? piece : qMax(1, bytes.size());
    for (int i = 0; i < bytes.size(); i += step)
        codec.feed(bytes.constData() + i, qMin(step, bytes.size() - i), &f.data, &f.answer, &f.reports);
    return f;
}

// Each int is narrowed to char, so 255 becomes the byte 0xFF.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// Telnet command bytes as RFC 854 numbers them; the option numbers in the tests are written out as
// plain numbers, with 44 being the RFC 2217 COM-PORT option.
enum { IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240 };

} // namespace

class TestTelnetCodec : public QObject
{
    Q_OBJECT
private slots:
    void everyByteSurvivesTheRoundTrip_data();
    void everyByteSurvivesTheRoundTrip();
    void negotiates_data();
    void negotiates();
    void readsReportsHoweverCut();
    void dropsOverlongAndBrokenSubnegotiations();
    void buildsCommands();
    void parsesNames_data();
    void parsesNames();
    void splitsPortLists_data();
    void splitsPortLists();
};

// Piece sizes of 1, 2, 3 and 7 cut the wire inside doubled 0xFF pairs, so the codec must carry a
// lone IAC over to the next call.
void TestTelnetCodec::everyByteSurvivesTheRoundTrip_data()
{
    QTest::addColumn<int>("piece");
    for (int piece : {0, 1, 2, 3, 7, 255})
        QTest::newRow(qPrintable(QStringLiteral("pieces of %1").arg(piece))) << piece;
}

// Per round: 256 byte values plus 11 command-like bytes holding four IACs, so five 0xFF bytes.
// Over three rounds that is 801 data bytes and 15 IACs, giving a wire of 816.
void TestTelnetCodec::everyByteSurvivesTheRoundTrip()
{
    QFETCH(int, piece);
    QByteArray data;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b)
            data.append(char(b));
        // Data that looks like commands once unescaped.
        data.append(bytes({IAC, IAC, SB, 44, 107, 0x10, IAC, SE, IAC, DO, 1}));
    }
    const QByteArray wire = TelnetCodec::escape(data);
    // escape only doubles 0xFF bytes, so the wire grows by exactly their count.
    QCOMPARE(wire.size(), data.size() + data.count(char(IAC)));
    TelnetCodec codec;
    const Fed f = feed(codec, wire, piece);
    QCOMPARE(f.data, data);
    // Every IAC is escaped, so the codec must see no command at all: nothing to answer and nothing
    // to report.
    QVERIFY(f.answer.isEmpty());
    QVERIFY(f.reports.isEmpty());
}

void TestTelnetCodec::negotiates_data()
{
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("comPort"); // TelnetCodec::ComPortState
    // The states are stored as int because the column is declared int.
    const int asked = int(TelnetCodec::ComPortState::Asked);
    const int accepted = int(TelnetCodec::ComPortState::Accepted);
    const int refused = int(TelnetCodec::ComPortState::Refused);
    // What ser2net says first: answers only where the state changes.
    QTest::newRow("ser2net") << bytes({IAC, WILL, 3,  IAC, DO,  3,    IAC, WILL, 1,  IAC, DONT,
                                       1,   IAC,  DO, 0,   IAC, WILL, 0,   IAC,  DO, 44})
                             << bytes({IAC, DONT, 1}) << accepted;
    // The codec refuses options it did not offer: a DO gets WONT and a WILL gets DONT. With no
    // word about 44, COM-PORT stays Asked.
    QTest::newRow("unknown option refused")
        << bytes({IAC, DO, 24, IAC, WILL, 31}) << bytes({IAC, WONT, 24, IAC, DONT, 31}) << asked;
    // start() already offered WILL 44 and DO 3, so DO 44 and WILL 3 only confirm them. Repeating
    // them changes no state and needs no reply.
    QTest::newRow("said twice, answered never")
        << bytes({IAC, DO, 44, IAC, DO, 44, IAC, WILL, 3, IAC, WILL, 3}) << QByteArray() << accepted;
    // The server turns down the codec's WILL 44. Refusing an offer needs no reply, and the state
    // becomes Refused.
    QTest::newRow("COM-PORT refused") << bytes({IAC, DONT, 44}) << QByteArray() << refused;
    // Once an option is accepted, withdrawing it must be confirmed, so the codec sends WONT 44 and
    // the state ends Refused.
    QTest::newRow("accepted, then withdrawn")
        << bytes({IAC, DO, 44, IAC, DONT, 44}) << bytes({IAC, WONT, 44}) << refused;
    // WILL 0 matches the codec's own DO 0 and needs no reply; the later WONT 0 is confirmed with
    // DONT 0.
    QTest::newRow("server stops a mode")
        << bytes({IAC, WILL, 0, IAC, WONT, 0}) << bytes({IAC, DONT, 0}) << asked;
    // Bare commands, including an SE outside any subnegotiation, give no answer and no data.
    QTest::newRow("commands without meaning")
        << bytes({IAC, 241, IAC, 249, IAC, SE, IAC, 242}) << QByteArray() << asked;
}

void TestTelnetCodec::negotiates()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, answer);
    QFETCH(int, comPort);
    TelnetCodec codec;
    // The opening offers are checked once, on a separate codec; each loop pass below starts its
    // own codec.
    const QByteArray first = codec.start();
    QCOMPARE(first, bytes({IAC, WILL, 0, IAC, WILL, 3, IAC, WILL, 44, IAC, DO, 0, IAC, DO, 3}));
    // A fresh codec for each cut, because parser state carries over between feeds. The trailing
    // "x" proves that data flows again after the commands.
    for (int piece : {0, 1}) {
        TelnetCodec c;
        c.start();
        const Fed f = feed(c, server + "x", piece);
        QCOMPARE(f.answer, answer);
        QCOMPARE(int(c.comPort()), comPort);
        QCOMPARE(f.data, QByteArray("x"));
    }
}

void TestTelnetCodec::readsReportsHoweverCut()
{
    // The answers ser2net gave to 57600 7E2, a modem state, and a baud rate whose bytes hold an
    // escaped 0xFF (65535 = 00 00 FF FF), with data in between.
    const QByteArray wire =
        bytes({IAC, SB,   44,  101, 0,   0,   0xE1, 0,   IAC, SE, 'a', IAC, SB,  44,  102, 7,   IAC, SE,
               IAC, SB,   44,  103, 3,   IAC, SE,   IAC, SB,  44, 104, 2,   IAC, SE,  'b', IAC, SB,  44,
               107, 0xB0, IAC, SE,  IAC, SB,  44,   101, 0,   0,  IAC, IAC, IAC, IAC, IAC, SE,  'c'});
    // The server numbers its replies 100 above the client command, and the report holds the
    // command minus 100 (101 gives 1, 107 gives 7). The doubled IACs come back as single 0xFF
    // bytes.
    const QVector<TelnetCodec::Report> expected = {
        {1, bytes({0, 0, 0xE1, 0})},   {2, bytes({7})}, {3, bytes({3})}, {4, bytes({2})}, {7, bytes({0xB0})},
        {1, bytes({0, 0, 0xFF, 0xFF})}};
    // Every piece length from 0 (whole) up to the wire's size is tried, so each command boundary
    // and each doubled IAC gets split somewhere.
    for (int piece = 0; piece <= wire.size(); ++piece) {
        TelnetCodec codec;
        const Fed f = feed(codec, wire, piece);
        QCOMPARE(f.reports, expected);
        QCOMPARE(f.data, QByteArray("abc"));
        // Nothing may stay buffered after the final SE and 'c'.
        QCOMPARE(codec.held(), 0);
    }
}

void TestTelnetCodec::dropsOverlongAndBrokenSubnegotiations()
{
    TelnetCodec codec;
    // Longer than the bound: dropped whole, and the buffer never grows past it.
    QByteArray wire = bytes({IAC, SB, 44, 107});
    // 10000 filler bytes, fed 1000 at a time, go far past kMaxSubnegotiation. held() shows the
    // buffer stops at the bound instead of growing.
    wire += QByteArray(10000, '\x10');
    Fed f = feed(codec, wire, 1000);
    QCOMPARE(codec.held(), TelnetCodec::kMaxSubnegotiation);
    // The closing SE throws the whole overlong subnegotiation away: no report is made, the buffer
    // empties, and 'd' passes as data.
    f = feed(codec, bytes({IAC, SE, 'd'}));
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(f.data, QByteArray("d"));
    QCOMPARE(codec.held(), 0);

    // Broken off by a negotiation: that is answered, the subnegotiation dropped, data goes on.
    f = feed(codec, bytes({IAC, SB, 44, 107, 0x10, IAC, DO, 24, 'e', IAC, SB, 5, 1, IAC, SE, 'f'}));
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(f.answer, bytes({IAC, WONT, 24}));
    QCOMPARE(f.data, QByteArray("ef"));
    // Another option's subnegotiation and a client command number are no reports.
    f = feed(codec, bytes({IAC, SB, 24, 107, 1, IAC, SE, IAC, SB, 44, 7, 1, IAC, SE, IAC, SB, 44, IAC, SE}));
    QVERIFY(f.reports.isEmpty());
}

void TestTelnetCodec::buildsCommands()
{
    // 57600 is 0xE100, sent as four big-endian bytes 00 00 E1 00 after command 1.
    QCOMPARE(TelnetCodec::baudRate(57600), bytes({IAC, SB, 44, 1, 0, 0, 0xE1, 0, IAC, SE}));
    // A value byte of 0xFF is doubled inside the subnegotiation just as in data.
    QCOMPARE(TelnetCodec::baudRate(0xFF), bytes({IAC, SB, 44, 1, 0, 0, 0, IAC, IAC, IAC, SE}));
    QCOMPARE(TelnetCodec::byteCommand(TelnetCodec::SetControl, TelnetCodec::DtrOn),
             bytes({IAC, SB, 44, 5, 8, IAC, SE}));
}

// Invalid rows still fill kind, host and port, but parsesNames returns before reading them.
void TestTelnetCodec::parsesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    const int rfc = RemotePortName::Rfc2217, raw = RemotePortName::RawTcp;
    QTest::newRow("IPv4") << "rfc2217://192.168.1.20:2217" << true << rfc << "192.168.1.20" << 2217;
    QTest::newRow("name") << "socket://rack-3.lab:4001" << true << raw << "rack-3.lab" << 4001;
    // The brackets around an IPv6 host are stripped from r.host.
    QTest::newRow("IPv6") << "rfc2217://[fe80::1]:7000" << true << rfc << "fe80::1" << 7000;
    QTest::newRow("scheme in capitals") << "RFC2217://box:1" << true << rfc << "box" << 1;
    // The rejected rows show the rules: a port is required, it must be 1 to 65535 and unsigned,
    // IPv6 needs brackets, brackets need IPv6, nothing may follow the port, and the host may not
    // be empty.
    QTest::newRow("no port") << "rfc2217://box" << false << 0 << "" << 0;
    QTest::newRow("port 0") << "rfc2217://box:0" << false << 0 << "" << 0;
    QTest::newRow("port too big") << "socket://box:65536" << false << 0 << "" << 0;
    QTest::newRow("signed port") << "socket://box:+80" << false << 0 << "" << 0;
    QTest::newRow("IPv6 without brackets") << "socket://::1:80" << false << 0 << "" << 0;
    QTest::newRow("brackets around no IPv6") << "socket://[box]:80" << false << 0 << "" << 0;
    QTest::newRow("path after it") << "socket://box:80/x" << false << 0 << "" << 0;
    QTest::newRow("empty host") << "socket://:80" << false << 0 << "" << 0;
}

void TestTelnetCodec::parsesNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // Every row counts as remote, even those parse rejects, so isRemote accepts names that parse
    // refuses.
    QVERIFY(RemotePortName::isRemote(name));
    RemotePortName r;
    QCOMPARE(RemotePortName::parse(name, &r), valid);
    if (!valid)
        return;
    QTEST(int(r.kind), "kind");
    QTEST(r.host, "host");
    QTEST(int(r.port), "port");
}

void TestTelnetCodec::splitsPortLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("paths") << "/tmp/a:/tmp/b" << QStringList{"/tmp/a", "/tmp/b"};
    // The list is split on colons, but not on the colons inside a remote name (after the scheme,
    // inside brackets, before the port).
    QTest::newRow("mixed") << "/tmp/a:rfc2217://127.0.0.1:4000:socket://[::1]:4001:/tmp/b"
                           << QStringList{"/tmp/a", "rfc2217://127.0.0.1:4000", "socket://[::1]:4001",
                                          "/tmp/b"};
    // Empty pieces between colons are dropped.
    QTest::newRow("empty pieces") << "::rfc2217://h:1::" << QStringList{"rfc2217://h:1"};
    // An unclosed bracket keeps the rest of the list as one piece.
    QTest::newRow("cut short") << "socket://[::1" << QStringList{"socket://[::1"};
}

void TestTelnetCodec::splitsPortLists()
{
    QFETCH(QString, list);
    QTEST(RemotePortName::splitList(list), "ports");
}

// No application object is created; the codec and the name parsing run without one.
QTEST_APPLESS_MAIN(TestTelnetCodec)
#include "tst_telnetcodec.moc"
