// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carsavepath.h"

#include "common/dialogs.h"
#include "common/filesave.h"

#include <QDir>
#include <QFileInfo>

QString CarSavePath::directory() const
{
    // The field stays empty until a file is chosen or setDirectory is called, so the home folder
    // is used until then.
    return m_directory.isEmpty() ? QDir::homePath() : m_directory;
}

QString CarSavePath::suggestedName(const QString &prefix, const QString &extension, const QDateTime &when)
{
    // The dot before the extension is part of the time pattern, so the result reads
    // prefix-date-time.extension.
    return prefix + when.toString(QStringLiteral("-yyyyMMdd-HHmmss.")) + extension;
}

QString CarSavePath::choose(QWidget *parent, const QString &title, const QString &prefix,
                            const QString &extension, const QString &filter)
{
    QString suggested =
        QDir(directory()).filePath(suggestedName(prefix, extension, QDateTime::currentDateTime()));
    // The loop repeats only when a completed name would replace a file and the user declines. The
    // completed path then becomes the next suggestion.
    for (;;) {
        QString path = Dialogs::getSaveFileName(parent, title, suggested, filter);
        if (path.isEmpty())
            return path;
        // The dialog asked about the name as typed; a name completed here is asked about here.
        if (QFileInfo(path).suffix().isEmpty()) {
            path += QLatin1Char('.') + extension;
            if (!FileSave::mayReplace(parent, path)) {
                suggested = path;
                continue;
            }
        }
        // The folder is remembered only for a chosen file, so a cancelled dialog leaves it
        // unchanged.
        m_directory = QFileInfo(path).absolutePath();
        return path;
    }
}
