// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include "common/settingsstore.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Qt's options, which QApplication takes out of the arguments itself; with or without a value.
const char *const kQtOptionsWithValue[] = {"platform",      "platformpluginpath",
                                           "platformtheme", "plugin",
                                           "qmljsdebugger", "qwindowgeometry",
                                           "qwindowicon",   "qwindowtitle",
                                           "session",       "style",
                                           "stylesheet",    "display",
                                           "geometry",      "title",
                                           "name",          "visual",
                                           "cmap"};
// Options that never take a value: isQtOption reports takesValue false for these, so the argument
// after them is checked on its own.
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// "-style" and "--style" alike, as Qt reads both.
bool isQtOption(const QString &argument, bool &takesValue)
{
    // An argument without a leading dash is never a Qt option; parseCommandLine then rejects it as
    // an unexpected argument.
    if (!argument.startsWith(QLatin1Char('-')))
        return false;
    // Strips one or two dashes, so "--style=fusion" and "-style=fusion" both leave "style=fusion"
    // here.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const bool valueAttached = name.contains(QLatin1Char('='));
    // Keeps only the part before '=': "style=fusion" becomes "style", and "style" stays "style".
    name = name.section(QLatin1Char('='), 0, 0);
    for (const char *o : kQtOptionsWithValue) {
        if (name == QLatin1String(o)) {
            // "-style fusion" gives true, so parseCommandLine skips "fusion"; "-style=fusion"
            // gives false, because the value is already inside the argument.
            takesValue = !valueAttached;
            return true;
        }
    }
    // A flag with something after '=' still matches its name, so "-sync=1" is taken as the flag
    // sync.
    for (const char *o : kQtFlags) {
        if (name == QLatin1String(o)) {
            takesValue = false;
            return true;
        }
    }
    // The caller decides what a name that is not Qt's means: another dashed argument fails as an
    // unknown option.
    return false;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    // Marks the whole result as an error and returns a copy of it, so the first problem ends
    // parsing and later arguments are not examined.
    const auto fail = [&line](const QString &error) {
        line.action = CommandLine::Action::Error;
        line.error = error;
        return line;
    };
    // Index 0 is the program's own name and is never parsed.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        bool takesValue = false;
        // Help and version answer at once, so "--help --bogus" prints help, while "--bogus --help"
        // fails on "--bogus" first.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (a == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (a == QLatin1String("--reset-settings")) {
            line.resetSettings = true;
        } else if (a == QLatin1String("--lang")) {
            // "--lang" as the last argument is an error; any value after it is accepted here,
            // since chooseLanguage judges it.
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("option '--lang' needs a value (zh or en)"));
            // Skips the value so that "en" in "--lang en" is not rejected as an unexpected
            // argument.
            ++i;
        } else if (a.startsWith(QLatin1String("--lang="))) {
            // The language choice reads the value.
        } else if (isQtOption(a, takesValue)) {
            // A Qt option that takes a value, given last, makes i pass the end, so the loop simply
            // stops without an error.
            if (takesValue)
                ++i;
        } else if (a.startsWith(QLatin1Char('-'))) {
            // A lone "-" ends up here too, because isQtOption matches no empty name.
            return fail(QStringLiteral("unknown option '%1'").arg(a));
        } else {
            return fail(QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }
    // Reached only when every argument was understood: Run, possibly with resetSettings set.
    return line;
}

namespace {
// Printed by answerCommandLine right after versionText and its newline.
const char licenceNotice[] =
    "Copyright (C) 2026 TavrinPelmora developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
} // namespace

QString helpText(const QString &programName)
{
    return QStringLiteral(
               "Usage: %1 [OPTION]...\n"
               "A workbench for small embedded boards: a serial terminal, a smart-car assistant, a GSM "
               "modem\n"
               "assistant, a GPS tool with a web map and a TCP/UDP network terminal, in one window.\n"
               "\n"
               "Options:\n"
               "      --lang=LANG        interface language: zh (Chinese, the default) or en\n"
               "      --reset-settings   start from the default settings; the settings file is kept\n"
               "                         as pelmora.conf.old (.old.1, .old.2 and so on when that is\n"
               "                         taken); when it cannot be, nothing starts\n"
               "  -h, --help             display this help and exit\n"
               "      --version          output version information and exit\n"
               "\n"
               "Qt's own options (-platform, -style, -display and the others) are passed on to Qt.\n"
               "\n"
               "Environment:\n"
               "  PELMORA_LANG                  interface language when --lang is not given (zh or en)\n"
               "  PELMORA_EXTRA_PORTS           paths of further serial ports, separated by ':', for\n"
               "                                example pseudo terminals made by socat, or ports on\n"
               "                                other machines: rfc2217://HOST:PORT, socket://HOST:PORT\n"
               "  PELMORA_MAP_TILE_URL          tile address of the normal map, with {z}, {x} and {y}\n"
               "  PELMORA_MAP_HYBRID_TILE_URL   tile address of the hybrid map's imagery\n"
               "  PELMORA_MAP_HYBRID_LABEL_URL  tile address of the hybrid map's labels (empty: none)\n"
               "  PELMORA_UPDATE_BASE_URL       directory the update fetches updata.cfg and its files from\n"
               "  XDG_CONFIG_HOME               the settings are kept in "
               "$XDG_CONFIG_HOME/pelmora/pelmora.conf\n"
               "                                (~/.config/pelmora/pelmora.conf when it is not set)\n")
        .arg(programName);
}

int answerCommandLine(const CommandLine &line, const QString &programName)
{
    // Only the last path component is shown in messages: "/usr/local/bin/tool" becomes "tool".
    const QString name = QFileInfo(programName).fileName();
    switch (line.action) {
    case CommandLine::Action::Help:
        // fputs adds no newline; the help text already ends with one.
        std::fputs(qPrintable(helpText(name)), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("%s\n%s", qPrintable(versionText()), licenceNotice);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(name),
                     qPrintable(line.error), qPrintable(name));
        // Exit code 2 marks a command line that was not understood.
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // Run, or any action not handled above, returns -1, so main goes on to start the program.
    return -1;
}

int resetSettingsFile(const QString &settingsFile, const QString &programName)
{
    QString error;
    // keepCopy returns the path of the copy, or an empty string with the reason in error when the
    // file could not be kept.
    const QString kept = SettingsStore::keepCopy(settingsFile, QStringLiteral(".old"), &error);
    const QString file = QDir::toNativeSeparators(settingsFile);
    // When neither a copy nor an error comes back, nothing is printed and the start goes on.
    if (!kept.isEmpty()) {
        std::fprintf(stderr, "%s: kept as %s; starting from the defaults\n", qPrintable(file),
                     qPrintable(QDir::toNativeSeparators(kept)));
    } else if (!error.isEmpty()) {
        std::fprintf(stderr, "%s: the settings were not reset: %s cannot be kept as %s.old: %s\n",
                     qPrintable(QFileInfo(programName).fileName()), qPrintable(file), qPrintable(file),
                     qPrintable(error));
        // Stops the start, because otherwise the window would load the old settings the user asked
        // to reset.
        return 1;
    }
    // Also returned after a successful copy: the program then starts with no settings file and so
    // from the defaults.
    return -1;
}
