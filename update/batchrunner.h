// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Carries out the update's batch script where no Windows command interpreter exists. It knows the
// commands the update writes, with the interpreter's meaning: echo, CLS, del, COPY /y,
// if exist NAME ( ... & ... ), goto and labels, timeout /t N and taskkill /f /im NAME. Other lines
// are skipped, as the interpreter would after printing an error. Names are taken relative to the
// working directory given; wildcards have no meaning here. Unlike taskkill, which ends every process
// of that image name, ending programs is limited to programs inside the working directory.
class BatchRunner
{
public:
    struct Limits
    {
        // A jump back to a label is a wait loop: it pauses this long first, and once the loop has run
        // for waitLimitMs the jump is no longer taken and the script goes on with the next command.
        int attemptDelayMs = 250;
        int waitLimitMs = 60 * 1000;
        // "timeout /t N" waits N seconds, but never longer than this.
        int longestPauseS = 10;
    };

    explicit BatchRunner(const QString &workingDirectory, const Limits &limits);
    explicit BatchRunner(const QString &workingDirectory)
        : BatchRunner(workingDirectory, Limits())
    {
    }

    void run(const QString &script);

private:
    enum class Flow { Next, Jump, Stop };

    Flow execute(const QString &command);
    Flow goTo(const QString &label);
    QString path(const QString &name) const;
    void remove(const QStringList &names);
    bool copy(const QString &source, const QString &target);
    void endProcesses(const QString &imageName, bool force);

    QString m_dir;
    Limits m_limits;
    QStringList m_lines;
    int m_next = 0;                     // the line to carry out next
    QHash<QString, qint64> m_loopSince; // wait loops: label -> time of the first jump back to it
    qint64 m_startMs = 0;
};

// Reads the launcher line of launcherName in workingDirectory and carries out the batch file it
// starts. Returns 0, or 1 when the launcher or its batch file cannot be read.
int runUpdateLauncher(const QString &workingDirectory, const QString &launcherName);
