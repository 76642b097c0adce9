// SPDX-License-Identifier: GPL-3.0-or-later
#include "linestandin.h"

#include <QFile>
#include <QHash>
#include <QMap>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <dlfcn.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace {

// State is kept per terminal device. lines holds outputs and inputs together, and events logs each
// output or break change made through ioctl.
struct Device
{
    int lines = 0;
    bool breakOn = false;
    QList<LineStandIn::Event> events;
};

// ioctl may change only kOutputs, and setInputs only kInputs, so each side drives just its own
// bits.
constexpr int kOutputs = TIOCM_DTR | TIOCM_RTS;
constexpr int kInputs = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG;

// Every read and write of the three tables below happens under this lock.
std::recursive_mutex g_lock;
// Keyed by st_rdev, so every opening of the terminal, and every link to it, shares one state.
QHash<quint64, Device> g_devices;
// Maps a request to the errno it fails with; value() gives 0 for a request not listed, which means
// no refusal.
QMap<unsigned long, int> g_refused;
QMap<unsigned long, int> g_calls;

// stat follows links, so a link to a terminal finds the terminal. Anything that is not a character
// device stops the test.
quint64 deviceOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        qFatal("no terminal at %s", qPrintable(path));
    return st.st_rdev;
}

Device &device(const QString &path)
{
    const quint64 id = deviceOf(path);
    if (!g_devices.contains(id))
        qFatal("no lines attached to %s", qPrintable(path));
    return g_devices[id];
}

using RealIoctl = int (*)(int, unsigned long, void *);

RealIoctl realIoctl()
{
    // RTLD_NEXT finds the next ioctl in lookup order after this one. It is looked up once and
    // kept.
    static const RealIoctl real = reinterpret_cast<RealIoctl>(::dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

bool isLineRequest(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC ||
           request == TIOCSBRK || request == TIOCCBRK;
}

// The stand-in's answer, or -2 when the call goes on to the C library.
int standIn(int fd, unsigned long request, void *arg)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return -2;
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    const auto found = g_devices.find(st.st_rdev);
    if (found == g_devices.end())
        return -2;
    // Calls are counted before the refusal check and for any request, so refused calls and
    // non-line requests such as TCSETS2 are counted too.
    ++g_calls[request];
    if (const int error = g_refused.value(request)) {
        errno = error;
        return -1;
    }
    if (!isLineRequest(request))
        return -2;
    Device &d = found.value();
    // Break requests carry no bits; every other request reads its argument as an int.
    const int bits = arg && request != TIOCSBRK && request != TIOCCBRK ? *static_cast<int *>(arg) : 0;
    switch (request) {
    case TIOCMGET:
        *static_cast<int *>(arg) = d.lines;
        return 0;
    case TIOCMSET:
        // Inputs are kept and outputs replaced. Example: lines CTS|DTR, set with RTS|CAR, gives
        // CTS|RTS: CAR is dropped as an input, and DTR is cleared.
        d.lines = (d.lines & kInputs) | (bits & kOutputs);
        break;
    case TIOCMBIS:
        d.lines |= bits & kOutputs;
        break;
    case TIOCMBIC:
        d.lines &= ~(bits & kOutputs);
        break;
    case TIOCSBRK:
        d.breakOn = true;
        break;
    case TIOCCBRK:
        d.breakOn = false;
        break;
    }
    // Logged after each change; TIOCMGET returned earlier, so reads log nothing.
    d.events.append({LineStandIn::nowMs(), request, d.lines});
    return 0;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) __THROW
{
    va_list args;
    va_start(args, request);
    // Exactly one pointer argument is read, which is what the requests handled here take.
    void *arg = va_arg(args, void *);
    va_end(args);
    // fstat in standIn may overwrite errno, so the caller's errno is put back before the real
    // call.
    const int saved = errno;
    const int answer = standIn(fd, request, arg);
    if (answer != -2)
        return answer;
    errno = saved;
    return realIoctl()(fd, request, arg);
}

namespace LineStandIn {

double nowMs()
{
    using namespace std::chrono;
    // Milliseconds since the steady clock's epoch, as a double.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void attach(const QString &path, int lines)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    Device d;
    d.lines = lines;
    // Attaching again replaces the device's state, which drops its events and break flag.
    g_devices.insert(deviceOf(path), d);
}

void detachAll()
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_devices.clear();
    g_refused.clear();
    g_calls.clear();
}

int lines(const QString &path)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    return device(path).lines;
}

void setInputs(const QString &path, int inputs)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    Device &d = device(path);
    // Outputs stay as the port last set them; only the input bits are replaced.
    d.lines = (d.lines & kOutputs) | (inputs & kInputs);
}

bool breakOn(const QString &path)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    return device(path).breakOn;
}

QList<Event> events(const QString &path)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    return device(path).events;
}

void refuse(unsigned long request, int error)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_refused.insert(request, error);
}

int calls(unsigned long request)
{
    const std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_calls.value(request);
}

} // namespace LineStandIn
