#include "scenes.h"

#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace scenes {

namespace {

const double kPi = 3.14159265358979323846;

// Sensor noise that is the same at every run: -1 .. 1 from two integers.
double noise(int a, int b)
{
    quint32 h = quint32(a) * 73856093u ^ quint32(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h % 2001) / 1000.0 - 1.0;
}

char grey(double v)
{
    return char(qBound(0, int(std::lround(v)), 255));
}

// One CCD line across a white track with black edge lines on a dark floor, seen through a lens
// that is darker towards its edges.
QByteArray ccdLine(double centre, double halfWidth, int frame, int sensor)
{
    std::vector<double> v(kCcdPixels);
    for (int k = 0; k < kCcdPixels; ++k) {
        const double d = std::abs(k + 0.5 - centre);
        v[k] = d < halfWidth - 5 ? 215 : d < halfWidth ? 28 : 62;
    }
    QByteArray line(kCcdPixels, 0);
    for (int k = 0; k < kCcdPixels; ++k) {
        // The optics smear each edge over a few pixels.
        const double sharp = (v[std::max(k - 1, 0)] + 2 * v[k] + v[std::min(k + 1, kCcdPixels - 1)]) / 4;
        const double lens = 0.72 + 0.28 * std::cos((k - kCcdPixels / 2.0) / kCcdPixels * kPi);
        line[k] = grey(sharp * lens + 4 * noise(frame * 2 + sensor, k));
    }
    return line;
}

} // namespace

QByteArray sensorReading(int tick)
{
    const double t = 197 + tick * 0.25; // seconds since the board started, four readings a second
    return QString::asprintf("[%8.2f] temp=%.2f C  hum=%.1f %%  press=%.2f hPa\r\n", t,
                             24.6 + 0.3 * std::sin(t / 3) + 0.02 * noise(tick, 1),
                             41.2 + 1.5 * std::sin(t / 5 + 1) + 0.1 * noise(tick, 2),
                             1013.2 + 0.05 * noise(tick, 3))
        .toLatin1();
}

QByteArray boardAnswer(const QByteArray &command)
{
    const QByteArrayList words = command.split(' ');
    if (command == "status")
        return "fw 1.4.2, uptime 00:03:17, vbat 3.92 V, errors 0\r\nok\r\n";
    if (words.size() == 3 && words[0] == "led")
        return "led " + words[1] + ": " + words[2] + "\r\nok\r\n";
    if (words.size() == 2 && words[0] == "rate")
        return "reading every " + words[1] + " ms\r\nok\r\n";
    return "unknown command: " + command + "\r\n";
}

QByteArray carFrame(int code, const QByteArray &payload)
{
    const char k = char(code), inv = char(255 - code);
    return QByteArray(1, k) + QByteArray(1, inv) + payload + QByteArray(1, inv) + QByteArray(1, k);
}

QByteArray trackImage(int frame)
{
    const double bend = 18 + 5 * std::sin(frame * 0.25);
    QByteArray img(kImageWidth * kImageHeight, 0);
    for (int y = 0; y < kImageHeight; ++y) {
        const double near = double(y) / (kImageHeight - 1); // 0 at the far top row, 1 under the car
        const double centre = kImageWidth / 2.0 + bend * (1 - near) * (1 - near) - 2 * near;
        const double halfWidth = 6 + 30 * near;
        const double lineWidth = 1.3 + 2.7 * near;
        for (int x = 0; x < kImageWidth; ++x) {
            const double d = std::abs(x + 0.5 - centre);
            double v = d < halfWidth - lineWidth ? 200 + 30 * near : d < halfWidth ? 24 : 88 + 14 * near;
            const double side = (x - kImageWidth / 2.0) / (kImageWidth / 2.0);
            v *= 1 - 0.22 * side * side;
            img[y * kImageWidth + x] = grey(v + 5 * noise(frame * 100 + y, x));
        }
    }
    return img;
}

QByteArray ccdLines(int frame)
{
    const double phase = frame * 2 * kPi / 200;
    // Bends of the track under the far sensor reach the near one a little later.
    const auto centre = [](double p) { return 64 + 20 * std::sin(p) + 6 * std::sin(2.3 * p + 1); };
    return ccdLine(centre(phase), 34, frame, 0) +
           ccdLine(64 + 0.7 * (centre(phase - 0.8) - 64), 46, frame, 1);
}

QByteArray scopeSamples(int i)
{
    const double triangle = 4 * std::abs(std::fmod(i / 40.0 + 0.25, 1.0) - 0.5) - 1;
    const qint16 values[kScopeChannels] = {
        qint16(std::lround(1000 * std::sin(2 * kPi * i / 50))),
        qint16(std::lround(700 * triangle)),
        qint16((i / 25) % 2 ? -450 : 450),
        qint16(std::lround(-1200 + 16 * (i % 30))),
    };
    QByteArray out(kScopeChannels * 2, 0);
    for (int c = 0; c < kScopeChannels; ++c)
        qToLittleEndian(values[c], out.data() + 2 * c);
    return out;
}

QByteArray modemAnswer(const QByteArray &command)
{
    static const QHash<QByteArray, QByteArray> replies{
        {"AT+CGMI", "SIMCOM_Ltd"},
        {"AT+CGMM", "SIMCOM_SIM900"},
        {"AT+CGSN", "865067021234567"},
        {"AT+CPIN?", "+CPIN: READY"},
        {"AT+COPS?", "+COPS: 0,0,\"CHINA MOBILE\""},
        {"AT+CSQ", "+CSQ: 23,0"},
        {"AT+CPMS?", "+CPMS: \"SM\",3,50,\"SM\",3,50,\"SM\",3,50"},
    };
    const QByteArray reply = replies.value(command);
    return (reply.isEmpty() ? QByteArray() : "\r\n" + reply + "\r\n") + "\r\nOK\r\n";
}

QByteArray nodeReport(int node)
{
    return QString::asprintf("node-%02d temp=%.1fC hum=%d%% vbat=%.2fV\r\n", node + 1, 21.8 + 1.3 * node,
                             47 - 3 * node, 3.71 + 0.08 * node)
        .toLatin1();
}

QByteArray nodeAnswer(const QByteArray &line)
{
    return "ok, " + line.trimmed() + " s\r\n";
}

} // namespace scenes
