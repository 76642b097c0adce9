// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Paths are shown the way the system writes them (backslashes on Windows) and read back the same
// way, so that a shown path always opens again.
QString shownPath(const QString &path);
QString typedPath(const QString &text);

// The file-open dialog of the receive and send files: no parent, title "选择文件", starting in the
// program's directory. Empty when cancelled.
QString chooseFileToOpen(const QString &filter);

// The same for a file to write, which may be a new name. The system does not ask about an existing
// file: the caller asks whether to append to it or replace it.
QString chooseFileToWrite(const QString &filter);
