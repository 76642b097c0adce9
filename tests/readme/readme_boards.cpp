// SPDX-License-Identifier: GPL-3.0-or-later
// Writes what one of the pictures' boards sends, for check_readme.py to hold against the README:
//   readme_boards uart|image|ccd-scope|pid|modem|clients
#include "scenes.h"

#include <cstdio>

namespace {

QByteArray board(const QByteArray &name)
{
    QByteArray out;
    if (name == "uart") {
        out = scenes::boardGreeting();
        for (int n = 1; n <= scenes::kReadings; ++n)
            out += scenes::boardReading(n);
    } else if (name == "image") {
        out = scenes::carFrame(1, scenes::roadImage());
    } else if (name == "ccd-scope") {
        for (int i = 0; i < scenes::kCcdLines; ++i)
            out += scenes::carFrame(2, scenes::ccdTrackLine(i));
        for (int i = 0; i < scenes::kScopeFrames; ++i)
            out += scenes::carFrame(3, scenes::scopeSines(i));
    } else if (name == "pid") {
        for (int i = 0; i < scenes::kPidLines; ++i)
            out += scenes::pidLine(i);
    } else if (name == "modem") {
        // The commands first, one a line, then the answers to all of them.
        for (const char *command : scenes::kModemCommands)
            out += QByteArray(command) + '\n';
        out += '\n';
        for (const char *command : scenes::kModemCommands)
            out += scenes::modemAnswer(command);
    } else if (name == "clients") {
        for (int n = 1; n <= scenes::kClients; ++n)
            out += scenes::clientLine(n);
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray out = argc == 2 ? board(argv[1]) : QByteArray();
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: %s uart|image|ccd-scope|pid|modem|clients\n", argv[0]);
        return 2;
    }
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}
