// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
// "TavrinPelmora 1.1.1".
QString versionText();

// What main() does with the command line before the window: prints help, the version or the
// problem and returns the exit code (0, or 2 for a command line not understood), or -1 to go on.
int answerCommandLine(const CommandLine &line, const QString &programName);
