// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/filepaths.h"

#include "common/dialogs.h"

#include <QCoreApplication>
#include <QDir>

QString shownPath(const QString &path)
{
    // On Windows "C:/data/a.txt" is shown as "C:\data\a.txt"; on other systems the path is
    // returned unchanged.
    return QDir::toNativeSeparators(path);
}

QString typedPath(const QString &text)
{
    // This reverses shownPath(), so a shown path that is typed back is read in Qt's form.
    return QDir::fromNativeSeparators(text);
}

QString chooseFileToOpen(const QString &filter)
{
    return Dialogs::getOpenFileName(nullptr, QCoreApplication::translate("FilePaths", "选择文件"),
                                    QCoreApplication::applicationDirPath(), filter);
}

QString chooseFileToWrite(const QString &filter)
{
    // The title and starting directory match chooseFileToOpen().
    return Dialogs::getSaveFileName(nullptr, QCoreApplication::translate("FilePaths", "选择文件"),
                                    QCoreApplication::applicationDirPath(), filter, false);
}
