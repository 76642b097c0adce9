// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The files the update leaves in the working directory between download and replacement: each
// downloaded file waits there under a temporary name of ours until the script after exit has copied
// it into place and deleted it. A program that is killed, or whose script never runs, leaves them
// behind; removeStaleUpdateFiles() takes them away at the next start.

// The QTemporaryFile template of a downloaded file: "pelmora-update-<process id>-XXXXXX.tmp". The
// process id tells a later start whether the program that wrote the file is still running.
QString updateTemporaryTemplate();

// Removes, in directory, the downloaded files of earlier runs that nothing will install any more:
// files named like updateTemporaryTemplate() (or "pelmora-update-XXXXXX.tmp", written before the
// name carried the process id) whose writer is not running and that no update script written in
// the last hour names (its runner may be at work). Nothing else is touched. Returns how many files
// went.
int removeStaleUpdateFiles(const QString &directory);

// Where a local name of the update leads, every link on the way resolved (the last one too when
// followLast: a copy onto a link writes to the file it points to, a deletion takes the link itself),
// or an empty text when that lies outside directory or a folder on the way does not exist. The
// names are checked in text before (staysInsideFolder()); this is what the disk makes of them: a
// folder of the working directory may be a link to anywhere.
QString realPathInsideFolder(const QString &directory, const QString &name, bool followLast);
