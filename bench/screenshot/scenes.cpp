// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes.h"

#include <QHash>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// The Python lines of the README use the same double arithmetic and the same libm, and int()
// truncates as a C++ conversion does, so these give the very bytes the reader's board sends.
namespace scenes {

QByteArray boardGreeting()
{
    return "hello from the board\n";
}

QByteArray boardReading(int n)
{
    return "reading " + QByteArray::number(n) + ": temp=" + QByteArray::number(20 + n % 5) + " C\n";
}

QByteArray carFrame(int code, const QByteArray &payload)
{
    const char k = char(code), inv = char(255 - code);
    return QByteArray(1, k) + QByteArray(1, inv) + payload + QByteArray(1, inv) + QByteArray(1, k);
}

QByteArray roadImage()
{
    constexpr int kWidth = 80, kHeight = 60;
    QByteArray img(kWidth * kHeight / 8, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool black = std::abs(x - 40 - (59 - y) * (59 - y) / 200) > 6 + y / 2;
            const int n = y * kWidth + x;
            if (black)
                img[n / 8] = char(img[n / 8] | (1 << (7 - n % 8)));
        }
    return img;
}

QByteArray ccdTrackLine(int i)
{
    const double c = 64 + 20 * std::sin(i / 20.0);
    QByteArray line(128, 0);
    for (int k = 0; k < line.size(); ++k)
        line[k] = char(std::abs(k - c) < 24 ? 210 : 30);
    return line;
}

QByteArray scopeSines(int i)
{
    QByteArray v(8, 0);
    for (int c = 0; c < v.size(); ++c)
        v[c] = char(int(100 * std::sin(i / 8.0 + c)) & 255);
    return v;
}

QByteArray pidLine(int i)
{
    // Python's f"{x:.3f}" and printf's %.3f round the same binary value the same way.
    char line[80];
    std::snprintf(line, sizeof line, "speed:%.3f target:%.3f\n", 10 + 3 * std::sin(i / 10.0),
                  10 + 3 * std::sin((i - 4) / 10.0));
    return QByteArray(line);
}

QByteArray modemAnswer(const QByteArray &command)
{
    static const QHash<QByteArray, QByteArray> answers{
        {"AT+CGMM", "SIMCOM_SIM900"},
        {"AT+COPS?", "+COPS: 0,0,\"CHINA MOBILE\""},
        {"AT+CPIN?", "+CPIN: READY"},
        {"AT+CSQ", "+CSQ: 23,0"},
    };
    const QByteArray reply = answers.value(command.trimmed());
    return (reply.isEmpty() ? QByteArray() : "\r\n" + reply + "\r\n") + "\r\nOK\r\n";
}

QByteArray clientLine(int n)
{
    return "node-" + QByteArray::number(n) + " ready\n";
}

} // namespace scenes
