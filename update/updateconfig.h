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

// An entry whose names may reach the script. Kind "3" names go into "del" unquoted, so they must not
// hold the command separators (space, tab, ";", "=") either.
bool isScriptSafe(const UpdateEntry &entry);

// The built-in file table: the version the program carries of a server file (0 for files it does not
// know) and the local name of that file (the server name itself for unknown files).
int localFileVersion(const QString &serverName);
QString localFileName(const QString &serverName);

// The server holds a newer file than the program carries.
bool isNewer(const UpdateEntry &entry);
