// SPDX-License-Identifier: GPL-3.0-or-later
#include <asm/termbits.h>
#include <sys/ioctl.h>

// Reads the output rate through termios2, whose c_ospeed holds the baud as a plain number; a
// failed ioctl reports 0.
unsigned lineSpeed(int fd)
{
    termios2 t;
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}
