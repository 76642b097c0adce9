// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updateconfig.h"

#include "common/conversions.h"

#include <QTextCodec>

QStringList updateConfigLines(const QByteArray &body)
{
    // Only CR LF splits lines. A body ending in CR LF gives a last empty string: for example,
    // "100,a\r\n" becomes ["100,a", ""], and that empty line ends the scan.
    return bytes_to_text(body).split(QStringLiteral("\r\n"));
}

std::optional<UpdateEntry> parseUpdateLine(const QString &line)
{
    // Commas split plainly, with no quoting, and fields past the fourth are ignored. For example,
    // "111,main.exe,2" gives version 111, server name "main.exe", kind "2" and no target.
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() < 2)
        return std::nullopt;
    UpdateEntry entry;
    entry.version = fields.at(0).toInt();
    entry.serverName = fields.at(1);
    if (fields.size() > 2)
        entry.kind = fields.at(2);
    if (fields.size() > 3) {
        // The whole file was read as GB18030, but the local name is written in UTF-8: take its bytes
        // back and read them again.
        entry.targetName = QString::fromUtf8(gb18030Codec()->fromUnicode(fields.at(3)));
        entry.hasTarget = true;
    }
    return entry;
}

bool hasScriptUnsafeCharacter(const QString &name)
{
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '\r':
        case '\n':
        case '"':
        case '&':
        case '|':
        case '<':
        case '>':
        case '^':
        case '%':
            return true;
        default:
            break;
        }
    }
    return false;
}

bool staysInsideFolder(const QString &name)
{
    // Both separators are turned into "/" on a copy, so "a\\..\\b" is split like "a/../b".
    const QStringList parts =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // QString::split always returns at least one part, so first() exists even for an empty name.
    const QString &first = parts.first();
    // Rejects a drive prefix such as "C:" or "C:x" in the first part.
    if (first.size() >= 2 && first.at(1) == QLatin1Char(':') && first.at(0).isLetter())
        return false;
    for (const QString &part : parts) {
        int i = part.size();
        // Trailing dots and blanks are dropped before the emptiness test. For example, "a." keeps
        // one character, while ".." and "... " reach zero and are refused. A trailing "/" leaves
        // an empty last part, which is refused too.
        while (i > 0 && (part.at(i - 1) == QLatin1Char('.') || part.at(i - 1) == QLatin1Char(' ')))
            --i;
        if (i == 0) // "", ".", "..", "... " and the like; an empty first part is an absolute path
            return false;
    }
    return true;
}

bool isScriptSafe(const UpdateEntry &entry)
{
    if (hasScriptUnsafeCharacter(entry.serverName))
        return false;
    // Field 4 is checked only for kind "1" with a target; other kinds' targets are not examined
    // here.
    if (entry.kind == QLatin1String("1") && entry.hasTarget &&
        (hasScriptUnsafeCharacter(entry.targetName) || !staysInsideFolder(entry.targetName)))
        return false;
    if (entry.kind == QLatin1String("3")) {
        // For kind "3" the local name from the file table is checked, because that name is the one
        // deleted.
        const QString name = localFileName(entry.serverName);
        if (!staysInsideFolder(name))
            return false;
        for (const QChar c : name) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(';') ||
                c == QLatin1Char('='))
                return false;
        }
    }
    return true;
}

int updateEntryCount(const QStringList &lines)
{
    int count = 0;
    // Counts only the unbroken run of parsable lines from the top.
    while (count < lines.size() && parseUpdateLine(lines.at(count)))
        ++count;
    return count;
}

namespace {
struct KnownFile
{
    const char *serverName;
    int version;
    const char *localName;
};

// 111 is the program's own version 1.1.1, 100 the manual's 1.0.
const KnownFile knownFiles[] = {
    {"main.exe", 111, "Pelmora.exe"},
    {"specificationV1.0.pdf", 100, "PelmoraV1.0.pdf"},
};

// The search is linear and case-sensitive, and it returns a pointer into the static table, which
// lives as long as the program.
const KnownFile *findKnownFile(const QString &serverName)
{
    for (const KnownFile &f : knownFiles) {
        if (serverName == QLatin1String(f.serverName))
            return &f;
    }
    return nullptr;
}
} // namespace

int localFileVersion(const QString &serverName)
{
    const KnownFile *f = findKnownFile(serverName);
    return f ? f->version : 0;
}

QString localFileName(const QString &serverName)
{
    const KnownFile *f = findKnownFile(serverName);
    return f ? QString::fromLatin1(f->localName) : serverName;
}

bool isNewer(const UpdateEntry &entry)
{
    // For example, "main.exe" with version 112 is newer than 111, while 111 is not. An unknown
    // file counts as 0, so it is newer for any positive version and never for version 0.
    return localFileVersion(entry.serverName) < entry.version;
}
