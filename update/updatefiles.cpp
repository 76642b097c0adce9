// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updatefiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {
// A script this young may still be carried out: its runner waits up to a minute per program it
// replaces, and a script replaces a handful of files.
constexpr qint64 scriptProtectionSeconds = 60 * 60;
// Scripts are a few kilobytes per replaced file; a file much larger than the largest script the
// update writes (500 entries) is no script of ours.
constexpr qint64 largestScript = 4 * 1024 * 1024;

bool isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to look at
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// The text of the update scripts written in directory during the last hour (MD5-named ".bat").
QString recentScripts(const QDir &dir)
{
    static const QRegularExpression scriptName(QStringLiteral("^[0-9a-f]{32}\\.bat$"));
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-scriptProtectionSeconds);
    QString text;
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.bat")}, QDir::Files | QDir::Hidden)) {
        if (!scriptName.match(info.fileName()).hasMatch() || info.lastModified().toUTC() < since ||
            info.size() > largestScript)
            continue;
        QFile file(info.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(file.readAll()); // our names are ASCII
    }
    return text;
}
} // namespace

QString updateTemporaryTemplate()
{
    return QStringLiteral("pelmora-update-%1-XXXXXX.tmp").arg(QCoreApplication::applicationPid());
}

int removeStaleUpdateFiles(const QString &directory)
{
    static const QRegularExpression temporaryName(
        QStringLiteral("^pelmora-update-(?:([0-9]{1,19})-)?[A-Za-z0-9]{6}\\.tmp$"));
    const QDir dir(directory);
    // The working directory may be a large folder of the user's: let the system pick the candidates.
    // Symbolic links count: removing a link of ours never touches what it points to.
    const QFileInfoList candidates = dir.entryInfoList({QStringLiteral("pelmora-update-*.tmp")},
                                                       QDir::Files | QDir::System | QDir::Hidden);
    QString scripts;
    bool scriptsRead = false;
    int removed = 0;
    for (const QFileInfo &info : candidates) {
        const QRegularExpressionMatch match = temporaryName.match(info.fileName());
        if (!match.hasMatch() || (info.isDir() && !info.isSymLink()))
            continue;
        // This run has written nothing yet: a file under its own process id is an older one's.
        const qint64 writer = match.captured(1).toLongLong();
        if (writer != QCoreApplication::applicationPid() && isRunning(writer))
            continue;
        if (!scriptsRead) {
            scripts = recentScripts(dir);
            scriptsRead = true;
        }
        if (scripts.contains(QLatin1Char('"') + info.fileName() + QLatin1Char('"')))
            continue;
        if (QFile::remove(info.absoluteFilePath())) {
            qDebug() << "update: removed the leftover" << info.fileName();
            ++removed;
        }
    }
    return removed;
}

QString realPathInsideFolder(const QString &directory, const QString &name, bool followLast)
{
    const QString folder = QDir(directory).canonicalPath();
    if (folder.isEmpty())
        return {};
    QFileInfo info(QDir(directory).absoluteFilePath(name));
    // As many links as the system follows before it gives up (ELOOP).
    for (int links = 0; followLast && info.isSymLink(); ++links) {
        if (links == 40)
            return {};
        info.setFile(info.symLinkTarget());
    }
    const QString last = info.fileName();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    const QString resolved = parent + QLatin1Char('/') + last;
    return resolved.startsWith(folder + QLatin1Char('/')) ? resolved : QString();
}
