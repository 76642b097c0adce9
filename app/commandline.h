// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/version.h"

#include <QString>
#include <QStringList>

// What the command line asks for. It is read before any window or display is needed, so that
// --help and --version answer at once, anywhere.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool resetSettings = false;
    QString error; // what was not understood, when action is Error
};

// The arguments as the program got them, its own name first. --lang is read by the language
// choice; Qt's own options (-platform, -style, ...) are left to Qt.
CommandLine parseCommandLine(const QStringList &arguments);

// In the form help2man reads: a usage line, then options indented with their descriptions.
QString helpText(const QString &programName);

// What main() does with the command line before the window: prints help, the version or the
// problem and returns the exit code (0, or 2 for a command line not understood), or -1 to go on.
int answerCommandLine(const CommandLine &line, const QString &programName);

// What --reset-settings does before the window: keeps the settings file as "<file>.old" (or
// ".old.1", ".old.2" and so on when that is taken: a kept copy is never replaced) and says so on
// standard error. Returns -1 to go on (also when there was no file), or 1, with the reason on
// standard error, when the file could not be kept: the window would start from the old settings.
int resetSettingsFile(const QString &settingsFile, const QString &programName);
