// SPDX-License-Identifier: GPL-3.0-or-later
// The Telnet / RFC 2217 reader of remote ports, fed what a hostile server might send.
//
// Input: one byte of flags, one byte for the number of piece sizes, the piece sizes at the very end,
// and a stream in between. Without flag bit 0 the stream goes to the reader as it is; with it, the
// stream is a program that builds a server's talk from pieces whose meaning is known (escaped data,
// negotiations, COM-PORT reports short and too long, other options' subnegotiations, bare commands).
//
// However the bytes are cut, the reader must give the same data, answers and reports as when they
// come at once; it never holds more than kMaxSubnegotiation bytes; it answers only with whole
// negotiations, at most one per negotiation received. From a built talk the data must be exactly
// the data put in (no data byte taken for a command, no command byte taken for data) and the
// reports exactly the COM-PORT reports that fit the bound.
#include "fuzzsupport.h"

#include "serial/telnetcodec.h"

#include <QByteArray>
#include <QVector>

namespace {

enum : uint8_t { IAC = 255, SB = 250, SE = 240 };

struct Talk
{
    QByteArray wire;
    QByteArray data;
    QVector<TelnetCodec::Report> reports;
    int negotiations = 0;
};

QByteArray escaped(const uint8_t *p, size_t n)
{
    return TelnetCodec::escape(QByteArray(reinterpret_cast<const char *>(p), int(n)));
}

Talk build(InputReader &in)
{
    Talk t;
    while (in.remaining() > 0) {
        switch (in.byte() % 5) {
        case 0: { // data
            size_t n = 0;
            const uint8_t *p = in.take(in.byte() % 48, &n);
            t.wire += escaped(p, n);
            t.data.append(reinterpret_cast<const char *>(p), int(n));
            break;
        }
        case 1: { // WILL, WONT, DO, DONT
            const char bytes[] = {char(IAC), char(251 + in.byte() % 4), char(in.byte())};
            t.wire.append(bytes, 3);
            ++t.negotiations;
            break;
        }
        case 2: { // a COM-PORT subnegotiation, sometimes past the bound
            const uint8_t code = in.byte();
            size_t n = 0;
            const uint8_t *p = in.take(in.byte() % 90, &n);
            t.wire +=
                QByteArray("\xFF\xFA\x2C", 3) + escaped(&code, 1) + escaped(p, n) + QByteArray("\xFF\xF0", 2);
            if (code > 100 && int(n) + 1 <= TelnetCodec::kMaxSubnegotiation)
                t.reports.append(
                    {uint8_t(code - 100), QByteArray(reinterpret_cast<const char *>(p), int(n))});
            break;
        }
        case 3: { // a command that carries nothing here (SE, NOP, DM, BRK, IP, AO, AYT, EC, EL, GA)
            const char bytes[] = {char(IAC), char(240 + in.byte() % 10)};
            t.wire.append(bytes, 2);
            break;
        }
        case 4: { // another option's subnegotiation
            uint8_t option = in.byte();
            if (option == TelnetCodec::ComPort)
                ++option;
            size_t n = 0;
            const uint8_t *p = in.take(in.byte() % 90, &n);
            t.wire += QByteArray("\xFF\xFA", 2) + char(option) + escaped(p, n) + QByteArray("\xFF\xF0", 2);
            break;
        }
        }
    }
    return t;
}

struct Out
{
    QByteArray data, answer;
    QVector<TelnetCodec::Report> reports;
    TelnetCodec::ComPortState comPort;
};

// Answers are whole negotiations only.
void checkAnswer(const QByteArray &answer)
{
    FUZZ_CHECK(answer.size() % 3 == 0);
    for (int i = 0; i < answer.size(); i += 3)
        FUZZ_CHECK(uint8_t(answer[i]) == IAC && uint8_t(answer[i + 1]) >= 251 &&
                   uint8_t(answer[i + 1]) <= 254);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    const uint8_t flags = in.byte();
    size_t pieceCount = 0;
    const uint8_t *pieces = in.takeBack(in.byte() % 32, &pieceCount);
    Talk talk;
    const bool built = flags & 1;
    if (built) {
        InputReader program = in.sub(in.remaining());
        talk = build(program);
    } else {
        size_t n = 0;
        const uint8_t *p = in.take(in.remaining(), &n);
        talk.wire = QByteArray(reinterpret_cast<const char *>(p), int(n));
    }
    const QByteArray &wire = talk.wire;

    Out whole;
    {
        TelnetCodec codec;
        if (flags & 2)
            codec.start();
        codec.feed(wire.constData(), wire.size(), &whole.data, &whole.answer, &whole.reports);
        whole.comPort = codec.comPort();
        FUZZ_CHECK(codec.held() <= TelnetCodec::kMaxSubnegotiation);
    }

    Out cut;
    TelnetCodec codec;
    if (flags & 2)
        codec.start();
    int pos = 0;
    for (size_t step = 0; pos < wire.size(); ++step) {
        int len = wire.size() - pos;
        if (pieceCount > 0 && step < 4096)
            len = qMin(int(pieces[step % pieceCount]) % 80, len);
        codec.feed(wire.constData() + pos, len, &cut.data, &cut.answer, &cut.reports);
        FUZZ_CHECK(codec.held() <= TelnetCodec::kMaxSubnegotiation);
        pos += len;
    }
    cut.comPort = codec.comPort();

    FUZZ_CHECK(cut.data == whole.data);
    FUZZ_CHECK(cut.answer == whole.answer);
    FUZZ_CHECK(cut.reports == whole.reports);
    FUZZ_CHECK(cut.comPort == whole.comPort);
    checkAnswer(whole.answer);
    // Never more answers than negotiations: a server cannot make the client talk more than it.
    FUZZ_CHECK(whole.answer.size() <= wire.count(char(IAC)) * 3);
    FUZZ_CHECK(whole.data.size() <= wire.size());
    for (const TelnetCodec::Report &r : whole.reports)
        FUZZ_CHECK(r.value.size() + 1 <= TelnetCodec::kMaxSubnegotiation);

    if (built) {
        FUZZ_CHECK(whole.data == talk.data);
        FUZZ_CHECK(whole.reports == talk.reports);
        FUZZ_CHECK(whole.answer.size() <= talk.negotiations * 3);
    }

    // What the client sends is read back as the same data.
    const QByteArray plain(reinterpret_cast<const char *>(data), int(size));
    QByteArray back, answer;
    QVector<TelnetCodec::Report> reports;
    TelnetCodec reader;
    const QByteArray sent = TelnetCodec::escape(plain);
    reader.feed(sent.constData(), sent.size(), &back, &answer, &reports);
    FUZZ_CHECK(back == plain && answer.isEmpty() && reports.isEmpty());
    return 0;
}
