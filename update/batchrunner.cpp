// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/batchrunner.h"

#include "update/updatefiles.h"
#include "update/updatescript.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// One word of a script line. quoted is set when a double quote appears anywhere in the word; such
// a word is then always an operand, never a switch or a redirection.
struct Argument
{
    QString text;
    bool quoted = false;
};

// Splits at spaces and tabs outside double quotes; the quotes go. Redirections (">nul", "2>nul")
// are dropped: the script has no window to write to anyway.
QList<Argument> splitArguments(const QString &text)
{
    QList<Argument> args;
    Argument current;
    bool inQuotes = false;
    bool inArgument = false;
    auto finish = [&] {
        if (inArgument) {
            // Any unquoted word whose first or second character is '>' is dropped, e.g. ">nul" or
            // "2>nul"; a quoted "2>x" stays an argument.
            const bool redirection = !current.quoted && (current.text.startsWith(QLatin1Char('>')) ||
                                                         current.text.midRef(1, 1) == QLatin1String(">"));
            if (!redirection)
                args.append(current);
        }
        current = Argument();
        inArgument = false;
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            // A bare pair of quotes ("") still makes an argument, with empty text.
            current.quoted = true;
            inArgument = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            finish();
        } else {
            current.text += c;
            inArgument = true;
        }
    }
    // The last word has no blank after it, so it is finished here.
    finish();
    return args;
}

// The arguments that are not switches ("/y", "/f").
QStringList operands(const QList<Argument> &args)
{
    QStringList names;
    for (const Argument &a : args) {
        // A quoted word counts as a name even if it starts with '/', so "/opt/x" in quotes is an
        // operand.
        if (a.quoted || !a.text.startsWith(QLatin1Char('/')))
            names.append(a.text);
    }
    return names;
}

bool hasSwitch(const QList<Argument> &args, const char *name)
{
    for (const Argument &a : args) {
        // Case-insensitive, so "/F" matches "/f"; quoted words never count as switches.
        if (!a.quoted && a.text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The text after the first word and the blanks that follow it.
QString afterWord(const QString &command)
{
    int i = 0;
    // E.g. "copy  /y a b" gives "/y a b".
    while (i < command.size() && !command.at(i).isSpace())
        ++i;
    return command.mid(i).trimmed();
}

// Splits a block's text at "&" outside double quotes.
QStringList splitCommands(const QString &block)
{
    QStringList commands;
    QString current;
    bool inQuotes = false;
    for (const QChar c : block) {
        // The quote is toggled before the '&' test, so an '&' inside quotes stays in the command.
        // The quotes themselves stay too; splitArguments removes them later. "A &" gives a
        // trailing empty command, which execute skips.
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c == QLatin1Char('&') && !inQuotes) {
            commands.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    commands.append(current.trimmed());
    return commands;
}

// The end of the first argument of text (quoted or not), starting at from.
int argumentEnd(const QString &text, int from)
{
    bool inQuotes = false;
    int i = from;
    // E.g. for "\"a b\" ( del x )" from 0 this returns 5, the blank after the closing quote.
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c.isSpace())
            break;
    }
    return i;
}

// The index of the ")" that closes the "(" at open, outside double quotes; -1 when there is none.
int closingParenthesis(const QString &text, int open)
{
    bool inQuotes = false;
    int depth = 0;
    // Starting at open itself makes the first '(' bring depth to 1; nested pairs are counted, so
    // "(a (b) c)" closes at the last ')'.
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c == QLatin1Char('('))
            ++depth;
        else if (!inQuotes && c == QLatin1Char(')') && --depth == 0)
            return i;
    }
    return -1;
}
} // namespace

BatchRunner::BatchRunner(const QString &workingDirectory, const Limits &limits)
    : m_dir(workingDirectory)
    , m_limits(limits)
{
}

void BatchRunner::run(const QString &script)
{
    // CR is chopped so that CRLF scripts still match labels and commands.
    m_lines = script.split(QLatin1Char('\n'));
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The state is reset so that one runner can run several scripts; m_startMs is the base for the
    // wait-loop times in goTo.
    m_next = 0;
    m_loopSince.clear();
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    while (m_next < m_lines.size()) {
        // m_next moves past the line before it runs, so goTo searches from the following line; a
        // Jump has already set m_next.
        const QString line = m_lines.at(m_next++).trimmed();
        if (execute(line) == Flow::Stop)
            break;
    }
}

BatchRunner::Flow BatchRunner::execute(const QString &text)
{
    QString command = text;
    // The '@' that hides echoing is dropped; label lines (and "::" remarks) do nothing when
    // reached.
    if (command.startsWith(QLatin1Char('@')))
        command.remove(0, 1);
    if (command.isEmpty() || command.startsWith(QLatin1Char(':')))
        return Flow::Next;
    // Lowercased, so "COPY" and "copy" are the same command.
    const QString word = command.section(QLatin1Char(' '), 0, 0).toLower();
    const QString rest = afterWord(command);

    if (word == QLatin1String("if")) {
        // if exist NAME ( A & B ) or if exist NAME A
        if (afterWord(rest).isEmpty() ||
            rest.section(QLatin1Char(' '), 0, 0).toLower() != QLatin1String("exist"))
            return Flow::Next;
        const QString condition = afterWord(rest);
        const int end = argumentEnd(condition, 0);
        const QList<Argument> name = splitArguments(condition.left(end));
        if (name.isEmpty())
            return Flow::Next;
        // E.g. "if exist \"a b.exe\" ( del x & goto wait )": name "a b.exe", block " del x & goto
        // wait ". Text after the closing ')' is ignored; without parentheses the whole rest is the
        // block.
        QString block = condition.mid(end).trimmed();
        if (block.startsWith(QLatin1Char('('))) {
            const int close = closingParenthesis(block, 0);
            if (close < 0)
                return Flow::Next;
            block = block.mid(1, close - 1);
        }
        // Relative to the working directory; a directory of that name also counts as existing.
        if (!QFileInfo::exists(path(name.first().text)))
            return Flow::Next;
        for (const QString &inner : splitCommands(block)) {
            // A Jump or Stop inside the block ends the block and is handed to run, which stops
            // only on Stop.
            const Flow flow = execute(inner);
            if (flow != Flow::Next)
                return flow;
        }
        return Flow::Next;
    }

    const QList<Argument> args = splitArguments(rest);
    if (word == QLatin1String("echo") || word == QLatin1String("cls") || word == QLatin1String("rem"))
        return Flow::Next;
    if (word == QLatin1String("del")) {
        // Switches such as "/q" are left out; every other word is a name to delete.
        remove(operands(args));
        return Flow::Next;
    }
    if (word == QLatin1String("copy")) {
        const QStringList names = operands(args);
        // Only the two-name form is carried out ("copy /y a b"); a failure is logged and the
        // script goes on.
        if (names.size() == 2 && !copy(names.at(0), names.at(1)))
            qDebug() << "update: could not copy" << names.at(0) << "to" << names.at(1);
        return Flow::Next;
    }
    if (word == QLatin1String("goto")) {
        const QStringList names = operands(args);
        // A goto without a label ends the script.
        return names.isEmpty() ? Flow::Stop : goTo(names.first());
    }
    if (word == QLatin1String("timeout")) {
        for (int i = 0; i + 1 < args.size(); ++i) {
            if (args.at(i).text.compare(QLatin1String("/t"), Qt::CaseInsensitive) == 0) {
                // Every "/t N" pair waits, clamped to 0..longestPauseS: "/t 30" waits 10 s with
                // the default limits; a non-number reads as 0.
                const int seconds = qBound(0, args.at(i + 1).text.toInt(), m_limits.longestPauseS);
                QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
            }
        }
        return Flow::Next;
    }
    if (word == QLatin1String("taskkill")) {
        for (int i = 0; i + 1 < args.size(); ++i) {
            // Each unquoted "/im NAME" ends that image; "/f" anywhere in the line makes every
            // ending forced.
            if (!args.at(i).quoted && args.at(i).text.compare(QLatin1String("/im"), Qt::CaseInsensitive) == 0)
                endProcesses(args.at(i + 1).text, hasSwitch(args, "/f"));
        }
        return Flow::Next;
    }
    // Any other command has no effect besides this log line.
    qDebug() << "update: skipped script line" << text;
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::goTo(const QString &label)
{
    // Like the interpreter: look from the current line on, then from the top.
    const QString wanted = QLatin1Char(':') + label;
    int target = -1;
    // The search wraps: with 10 lines and m_next 7 it looks at 7, 8, 9, then 0 to 6. The whole
    // trimmed line must match, case-insensitively, so ":Wait" matches "wait".
    for (int n = 0; n < m_lines.size() && target < 0; ++n) {
        const int i = (m_next + n) % m_lines.size();
        if (m_lines.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            target = i;
    }
    if (target < 0)
        return Flow::Stop; // the interpreter ends a script whose label is missing
    // A backward jump is a wait loop. Its time is kept per lowercased label from the first jump
    // back and never reset within a run, so once a label has given up, later jumps back to it fall
    // through at once.
    if (target < m_next) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() - m_startMs;
        const QString key = label.toLower();
        if (!m_loopSince.contains(key)) {
            m_loopSince.insert(key, now);
        } else if (now - m_loopSince.value(key) >= m_limits.waitLimitMs) {
            qDebug() << "update: gave up waiting in" << label;
            // Returning Next ignores this goto: with the defaults the loop repeats about every 250
            // ms and falls through after 60 s.
            return Flow::Next;
        }
        QThread::msleep(static_cast<unsigned long>(m_limits.attemptDelayMs));
    }
    // Carrying on after the label line itself.
    m_next = target + 1;
    return Flow::Jump;
}

QString BatchRunner::path(const QString &name) const
{
    // A relative name is resolved against the working directory; an absolute one stays as it is.
    return QDir(m_dir).absoluteFilePath(name);
}

void BatchRunner::remove(const QStringList &names)
{
    // Files only: "del" leaves directories standing.
    for (const QString &name : names) {
        const QFileInfo info(path(name));
        // A symbolic link is removed as a link even when its target is missing (exists() is then
        // false) or is a directory.
        if ((info.exists() && !info.isDir()) || info.isSymLink())
            QFile::remove(info.absoluteFilePath());
    }
}

bool BatchRunner::copy(const QString &source, const QString &target)
{
    QFile in(path(source));
    // A directory or unreadable source fails before the target is touched; a directory target
    // fails too, so copying into a folder is not carried out.
    if (QFileInfo(in.fileName()).isDir() || !in.open(QIODevice::ReadOnly))
        return false;
    if (QFileInfo(path(target)).isDir())
        return false;
    // Written beside the target and renamed over it at the end, so that a file in use (a running
    // program) is never changed in place and a failed copy leaves the old file as it was.
    QSaveFile out(path(target));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        // 64 KiB at a time; an empty read before the end or a short write cancels, and the commit
        // below then returns false.
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit())
        return false;
    // The source carries the permissions the target must have (a program must stay executable).
    return QFile::setPermissions(path(target), in.permissions());
}

void BatchRunner::endProcesses(const QString &imageName, bool force)
{
#ifdef Q_OS_LINUX
    // Only this user's processes whose executable is that very file, and never this runner. The
    // file must lie inside the working directory: the script ends the programs it replaces there,
    // never anything else the user runs.
    const QString wanted = realPathInsideFolder(m_dir, imageName, true);
    if (wanted.isEmpty()) {
        qDebug() << "update: not ending programs outside the working directory:" << imageName;
        return;
    }
    // Linux appends " (deleted)" to the exe link of a process whose file was removed or renamed
    // over, as the save-and-rename copy does; stripping it lets a program already replaced still
    // be matched.
    const QByteArray deleted(" (deleted)");
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : pids) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        // Non-numeric entries such as "self" are skipped, and so is this process.
        if (!number || pid == getpid())
            continue;
        const QByteArray dir = QByteArrayLiteral("/proc/") + entry.toLatin1();
        struct stat st;
        // The owner of /proc/PID is the process's user; other users' processes are left alone.
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != getuid())
            continue;
        char buffer[4096];
        const ssize_t n = ::readlink((dir + "/exe").constData(), buffer, sizeof buffer);
        // readlink does not terminate its result; a result filling the whole buffer may be cut
        // short, so it is skipped rather than compared.
        if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer))
            continue;
        QByteArray exe(buffer, static_cast<int>(n));
        if (exe.endsWith(deleted))
            exe.chop(deleted.size());
        if (QFile::decodeName(exe) == wanted)
            ::kill(pid, force ? SIGKILL : SIGTERM);
    }
#else
    // Elsewhere nothing is ended.
    Q_UNUSED(imageName)
    Q_UNUSED(force)
#endif
}

int runUpdateLauncher(const QString &workingDirectory, const QString &launcherName)
{
    const QDir dir(workingDirectory);
    QFile launcher(dir.absoluteFilePath(launcherName));
    if (!launcher.open(QIODevice::ReadOnly))
        return 1;
    const QString batchName = batchNameFromLauncher(decodeUpdateScript(launcher.readAll()));
    launcher.close();
    QFile batch(dir.absoluteFilePath(batchName));
    // An empty batch name from the launcher also gives 1.
    if (batchName.isEmpty() || !batch.open(QIODevice::ReadOnly))
        return 1;
    const QString script = decodeUpdateScript(batch.readAll());
    batch.close();
    // Default limits; the result is 0 however the script itself turns out.
    BatchRunner(workingDirectory).run(script);
    return 0;
}
