// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// What the boards and peers of the README's first five minutes send, byte for byte: each function is
// the shell or Python line given there, so a picture shows what a reader who types it will see.
// Change one only together with its README section: the readme test (tests/readme) runs the
// README's commands and compares.
namespace scenes {

// Serial assistant: `echo "hello from the board"`, then one reading every 500 ms from the shell loop
// (n counts from 1).
constexpr int kReadingIntervalMs = 500;
constexpr int kReadings = 8; // the picture is taken after the eighth
QByteArray boardGreeting();
QByteArray boardReading(int n);
// What the README then looks for with Ctrl+F: two of the eight readings say it.
constexpr const char *kFoundWord = "temp=23";

// Smart car, with the tab's defaults (binarised 80 x 60 image, one CCD of 128 pixels, eight int8_t
// channels). Frames are K, 255 - K, payload, 255 - K, K.
QByteArray carFrame(int code, const QByteArray &payload);
// A road bending to the right, black beside it (a set bit is black, the high bit first).
QByteArray roadImage();
// The weaving track under the CCD: 300 lines, one every 20 ms.
constexpr int kCcdLines = 300;
constexpr int kCcdIntervalMs = 20;
QByteArray ccdTrackLine(int i);
// Eight sine waves a radian apart: 1000 frames, one every 10 ms.
constexpr int kScopeFrames = 1000;
constexpr int kScopeIntervalMs = 10;
QByteArray scopeSines(int i);
// The PID loop that prints its speed and target as text, one line every 10 ms (i from 0).
constexpr int kPidLines = 3000;
constexpr int kPidIntervalMs = 10;
QByteArray pidLine(int i);

// GSM: the modem's answer to one command line (CR ended, without it), as the Python modem gives it.
QByteArray modemAnswer(const QByteArray &command);
// What the README's four buttons send, in its order: Model, Operator, SIM status, Signal.
constexpr const char *kModemCommands[] = {"AT+CGMM", "AT+COPS?", "AT+CPIN?", "AT+CSQ"};

// Network: the line typed into the n-th client shell (n from 1), with the newline socat sends.
constexpr int kClients = 3;
QByteArray clientLine(int n);

} // namespace scenes
