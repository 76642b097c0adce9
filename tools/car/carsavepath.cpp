// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carsavepath.h"

#include "common/dialogs.h"
#include "common/filepaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString CarSavePath::directory() const
{
    return m_directory.isEmpty() ? QDir::homePath() : m_directory;
}

QString CarSavePath::suggestedName(const QString &prefix, const QString &extension, const QDateTime &when)
{
    return prefix + when.toString(QStringLiteral("-yyyyMMdd-HHmmss.")) + extension;
}

QString CarSavePath::choose(QWidget *parent, const QString &title, const QString &prefix,
                            const QString &extension, const QString &filter)
{
    const QString suggested =
        QDir(directory()).filePath(suggestedName(prefix, extension, QDateTime::currentDateTime()));
    QString path = Dialogs::getSaveFileName(parent, title, suggested, filter);
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (info.suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    m_directory = info.absolutePath();
    return path;
}

bool CarSavePath::save(QWidget *parent, const QString &path, const std::function<bool(QIODevice *)> &write)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && write(&file) && file.commit())
        return true;
    file.cancelWriting();
    reportWriteFailure(parent, path);
    return false;
}

void CarSavePath::reportWriteFailure(QWidget *parent, const QString &path)
{
    Dialogs::critical(parent, QCoreApplication::translate("CarSavePath", "错误"),
                      QCoreApplication::translate("CarSavePath", "写入文件失败：%1").arg(shownPath(path)));
}
