// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from everything else: the kernel's termios2 header cannot share a file with the C
// library's <termios.h>.
#include "serial/linerate.h"

#include <cerrno>
#include <sys/ioctl.h>

#if defined(__linux__)
#include <asm/termbits.h>
#endif

namespace {

#if defined(__linux__)
struct NamedRate
{
    qint32 rate;
    unsigned code;
};

// The rates that have a name of their own. A line set by name reads back the same way through
// the C library (cfgetospeed), which is what other programs on the line expect.
const NamedRate kNamedRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};
#endif

} // namespace

int setLineRate(int fd, qint32 rate)
{
#if defined(__linux__)
    if (rate <= 0)
        return EINVAL;
    termios2 t;
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    unsigned code = BOTHER;
    for (const NamedRate &n : kNamedRates) {
        if (n.rate == rate)
            code = n.code;
    }
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= code; // the input speed follows the output speed
    t.c_ispeed = unsigned(rate);
    t.c_ospeed = unsigned(rate);
    if (::ioctl(fd, TCSETS2, &t) != 0)
        return errno;
    return 0;
#else
    Q_UNUSED(fd)
    Q_UNUSED(rate)
    return ENOTSUP;
#endif
}
