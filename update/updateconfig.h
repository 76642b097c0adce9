// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The update configuration "updata.cfg": GB18030 text, one entry per CR LF line,
// "version,server name,kind[,local name]".

// Decodes the body (GB18030, up to the first zero byte) and splits it at CR LF; an empty line counts.
// Entries separated by bare LF therefore stay one line.
QStringList updateConfigLines(const QByteArray &body);

struct UpdateEntry
{
    int version = 0;    // field 1; a field that is not a number reads as 0
    QString serverName; // field 2: the name under the base URL and the key of the file table
    QString kind;       // field 3, empty when the line has none
    QString targetName; // field 4 for kind "1", re-read as UTF-8
    bool hasTarget = false;
};

// The entry of one configuration line, or nothing when the line has fewer than two fields (which
// ends the scan).
std::optional<UpdateEntry> parseUpdateLine(const QString &line);

// Characters that could break out of a quoted name in the batch script, or make it expand or
// redirect: line breaks, the double quote, &, |, <, >, ^ and %.
bool hasScriptUnsafeCharacter(const QString &name);

// A name that stays inside the working directory whatever system reads it: relative, no drive
// ("C:"), "/" or "\\" between components, and no component that is empty or only dots and blanks
// (Windows drops trailing dots and blanks, so "... " would be "..").
bool staysInsideFolder(const QString &name);

// An entry whose names may reach the script: the local names it writes or deletes (field 4 of kind
// "1", the local name of kind "3") stay inside the working directory and hold no character that
// could break out of the script. Kind "3" names go into "del" unquoted, so they must not hold the
// command separators (space, tab, ";", "=") either.
bool isScriptSafe(const UpdateEntry &entry);

// A configuration may list at most this many entries; a longer one is refused whole. Every entry
// can become a download, a file in the working directory and a block of the script.
constexpr int maxUpdateEntries = 500;
// The number of entries the scan would handle: the lines before the first one with fewer than two
// fields.
int updateEntryCount(const QStringList &lines);

// The built-in file table: the version the program carries of a server file (0 for files it does not
// know) and the local name of that file (the server name itself for unknown files).
int localFileVersion(const QString &serverName);
QString localFileName(const QString &serverName);

// The server holds a newer file than the program carries.
bool isNewer(const UpdateEntry &entry);
