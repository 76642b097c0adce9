// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QSaveFile;
class QWidget;

// Files the user asks to save are written whole or not at all: through a temporary beside the file,
// which takes the file's place only once every byte has reached the disk. On any failure the
// temporary goes and whatever was at the path stays as it was.
namespace FileSave {

// Finishes an open file: false, with the system's reason, when any byte did not reach the disk.
// The file is then given up. QSaveFile::commit() alone would put an empty or cut file in place
// when the last of its buffered bytes cannot be written (a full disk), and call that a success.
bool commit(QSaveFile &file, QString *reason);

// Writes path with write(); a failure is said in a box with the system's reason.
bool save(QWidget *parent, const QString &path, const std::function<bool(QIODevice *)> &write);

void reportFailure(QWidget *parent, const QString &path, const QString &reason);

// For a name the program completed with an extension, which the save dialog could not check:
// true when nothing is at path or the user agrees to replace it.
bool mayReplace(QWidget *parent, const QString &path);

} // namespace FileSave
