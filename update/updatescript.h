// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

class QTime;

// The batch script that puts downloaded files in place after the program has exited, and the
// one-line launcher that starts it in a hidden window. Both are written as GB18030 bytes.
class UpdateScript
{
public:
    bool isEmpty() const { return m_body.isEmpty(); }
    // The commands collected so far, without header and trailer.
    const QString &body() const { return m_body; }

    // "del NAME", unquoted.
    void appendDelete(const QString &name);
    // Replaces target with source and deletes source. A target whose name contains ".exe" is a
    // program: its running instances are ended first and the script waits until the old file is gone,
    // looping through the label "loop<label>".
    void appendReplace(const QString &target, const QString &source, int label);
    bool usesLabel(int label) const { return m_labels.contains(label); }
    // The first label from preferred on that this script does not use yet. There is always one, however
    // many programs the script replaces: a search among a fixed range of labels could run out.
    int freshLabel(int preferred) const;

    // The whole script: header, the collected commands and the trailer, which names the program
    // version reached and deletes the launcher and then the script itself.
    QString text(const QString &versionText, const QString &launcherName, const QString &batchName) const;

private:
    QString m_body;
    QSet<int> m_labels;
};

// "CreateObject(\"WScript.Shell\").Run \"BATCH\",0", without a line break.
QString updateLauncherText(const QString &batchName);
// The batch file's name for a launcher text, empty when the text is not a launcher line.
QString batchNameFromLauncher(const QString &launcherText);

// The script names: the MD5 digest in lower-case hex of the time as "hh:mm:ss" for the launcher
// (".vbs"), and of the time as "hhmmss" for the batch file (".bat").
QString updateLauncherName(const QTime &time);
QString updateBatchName(const QTime &time);

QByteArray encodeUpdateScript(const QString &text);
QString decodeUpdateScript(const QByteArray &bytes);
