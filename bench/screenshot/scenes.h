#pragma once

#include <QByteArray>

// What the simulated boards and peers of the pictures say: plausible data, the same at every run.
namespace scenes {

// Serial assistant: a sensor board printing a reading line, and its answer to a command line.
QByteArray sensorReading(int tick);
QByteArray boardAnswer(const QByteArray &command);

// Smart car, with the tab set to these sizes: frames K, ~K, payload, ~K, K.
constexpr int kImageWidth = 80;
constexpr int kImageHeight = 60;
constexpr int kCcdPixels = 128;
constexpr int kScopeChannels = 4;
QByteArray carFrame(int code, const QByteArray &payload);
// Grey camera image of a white track with black edge lines bending away ahead of the car.
QByteArray trackImage(int frame);
// Two CCD lines (far and near) across the same track, as the car weaves along it.
QByteArray ccdLines(int frame);
// One int16_t sample per channel: sine, triangle, square and sawtooth.
QByteArray scopeSamples(int index);

// GSM: a SIM900-type module's answer to a command (without the echo).
QByteArray modemAnswer(const QByteArray &command);

// Network: a field node's report to the server, and its answer to a line the server sent.
QByteArray nodeReport(int node);
QByteArray nodeAnswer(const QByteArray &line);

} // namespace scenes
