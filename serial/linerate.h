// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The lowest and highest rate the baud lists take; USB adapters reach 12 Mbit/s.
constexpr qint32 kMinBaudRate = 50;
constexpr qint32 kMaxBaudRate = 12000000;

// Sets both speeds of the open terminal fd to exactly this rate: a rate the system names
// (115200) as that name, any other as a custom rate (termios2 with BOTHER on Linux).
// Returns 0, or the errno of the driver's refusal.
int setLineRate(int fd, qint32 rate);
