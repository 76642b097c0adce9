// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updatescript.h"

#include "common/conversions.h"

#include <QCryptographicHash>
#include <QTextCodec>
#include <QTime>

// Each command starts with CRLF, so commands appended one after another each stay on their own
// line after the header that text() writes.
void UpdateScript::appendDelete(const QString &name)
{
    m_body += QStringLiteral("\r\ndel %1").arg(name);
}

void UpdateScript::appendReplace(const QString &target, const QString &source, int label)
{
    // This is a substring match anywhere in the name, so a name such as "tool.exe.bak" is also
    // treated as a program.
    if (target.contains(QLatin1String(".exe"))) {
        // taskkill /f ends every process with this image name. The loop below then retries the
        // delete until the old file is really gone, for example while Windows still holds it open.
        m_body += QStringLiteral("\r\ntaskkill /f /im \"%1\"").arg(target);
        m_body += QStringLiteral("\r\n:loop%1").arg(label);
        // Recording the label lets freshLabel() avoid writing a second ":loopN", because batch
        // goto jumps to the first label with that name.
        m_labels.insert(label);
        m_body += QStringLiteral("\r\nif exist \"%1\" (del \"%1\"  & goto loop%2)")
                      .arg(target, QString::number(label));
    } else {
        m_body += QStringLiteral("\r\nif exist \"%1\" (del \"%1\" )").arg(target);
    }
    // COPY /y overwrites without asking. Deleting the source afterwards leaves only the target,
    // and the trailing CRLF ends the entry with an empty line.
    m_body += QStringLiteral("\r\nCOPY /y \"%1\" \"%2\"").arg(source, target);
    m_body += QStringLiteral("\r\ndel \"%1\"\r\n").arg(source);
}

int UpdateScript::freshLabel(int preferred) const
{
    // The search ends because the set of used labels is finite. Example: with labels {3, 4} in
    // use, freshLabel(3) tries 3, then 4, and returns 5.
    int label = preferred;
    while (usesLabel(label))
        ++label;
    return label;
}

QString UpdateScript::text(const QString &versionText, const QString &launcherName,
                           const QString &batchName) const
{
    // The launcher is deleted before the batch file, which comes last because it is the script
    // that is running.
    return QStringLiteral("@echo off\r\n") + QStringLiteral("echo 欢迎使用TavrinPelmora，正在升级中...") +
           m_body +
           QStringLiteral("\r\nCLS\r\necho 欢迎使用TavrinPelmora，已升级为%1版本.\r\ntimeout /t 1 >nul")
               .arg(versionText) +
           QStringLiteral("\r\ndel %1").arg(launcherName) + QStringLiteral("\r\ndel %1").arg(batchName);
}

namespace {
// WScript.Shell.Run runs the quoted batch name with window style 0, which is hidden.
const QString launcherPrefix = QStringLiteral("CreateObject(\"WScript.Shell\").Run \"");
const QString launcherSuffix = QStringLiteral("\",0");

QString md5Name(const QString &text, const char *extension)
{
    // The 16-byte digest becomes 32 lowercase hex characters, and the extension is added after
    // them.
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex()) +
           QLatin1String(extension);
}
} // namespace

QString updateLauncherText(const QString &batchName)
{
    return launcherPrefix + batchName + launcherSuffix;
}

QString batchNameFromLauncher(const QString &launcherText)
{
    // This is the inverse of updateLauncherText(). Example: the prefix, then "x.bat", then the
    // suffix gives back "x.bat".
    if (!launcherText.startsWith(launcherPrefix) || !launcherText.endsWith(launcherSuffix))
        return {};
    const QString name = launcherText.mid(launcherPrefix.size(), launcherText.size() - launcherPrefix.size() -
                                                                     launcherSuffix.size());
    // A quote would close the quoted argument early, and an empty name names no file.
    if (name.isEmpty() || name.contains(QLatin1Char('"')))
        return {};
    return name;
}

QString updateLauncherName(const QTime &time)
{
    return md5Name(time.toString(QStringLiteral("hh:mm:ss")), ".vbs");
}

QString updateBatchName(const QTime &time)
{
    // The two time formats differ, so the launcher and the batch file get different names for the
    // same time.
    return md5Name(time.toString(QStringLiteral("hhmmss")), ".bat");
}

QByteArray encodeUpdateScript(const QString &text)
{
    // GB18030 can represent the non-Latin text in the script's messages.
    return gb18030Codec()->fromUnicode(text);
}

QString decodeUpdateScript(const QByteArray &bytes)
{
    return gb18030Codec()->toUnicode(bytes);
}
