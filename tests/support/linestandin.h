// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// Modem lines for pseudo terminals, which have none. A test executable built with linestandin.cpp
// defines ioctl() itself (and must export it, so that Qt's serial port library reaches it too):
// the modem-control and break requests on an attached terminal work on a line state kept here;
// every other call goes on to the C library. Lines belong to the device, not to one opening, as
// on a real port.
namespace LineStandIn {

struct Event
{
    double atMs;           // on a monotonic clock
    unsigned long request; // TIOCMSET, TIOCMBIS, TIOCMBIC, TIOCSBRK or TIOCCBRK
    int lines;             // the TIOCM_ bits after it
};

// Gives the terminal behind path (followed through links) lines, starting as given (TIOCM_ bits).
void attach(const QString &path, int lines);
void detachAll();
int lines(const QString &path);
// Sets what the device drives: TIOCM_CTS, TIOCM_DSR, TIOCM_CAR, TIOCM_RNG.
void setInputs(const QString &path, int inputs);
bool breakOn(const QString &path);
// Every change of the outputs and the break, oldest first.
QList<Event> events(const QString &path);
// From now on, the request fails with this errno on attached terminals (0: it works again). Any
// request may be refused, the speed (TCSETS2) as well as the lines.
void refuse(unsigned long request, int error);
// How often the request was made on attached terminals.
int calls(unsigned long request);
double nowMs();

} // namespace LineStandIn
