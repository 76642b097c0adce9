// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QIODevice;
class QWidget;

// Where the smart-car tab's save dialogs start: the folder of the last file chosen in any of them
// (the home folder at first). One per tab, shared by its pages.
class CarSavePath
{
public:
    // Asks for a file, suggesting "<prefix>-yyyyMMdd-HHmmss.<extension>" in the last folder. A name
    // typed without an extension gets this one. Empty when cancelled.
    QString choose(QWidget *parent, const QString &title, const QString &prefix, const QString &extension,
                   const QString &filter);

    QString directory() const;
    void setDirectory(const QString &directory) { m_directory = directory; }
    static QString suggestedName(const QString &prefix, const QString &extension, const QDateTime &when);

    // Writes a file through a temporary beside it, which takes the file's place only when complete:
    // a failed write leaves whatever was there before. A failure is reported in a box.
    static bool save(QWidget *parent, const QString &path, const std::function<bool(QIODevice *)> &write);
    static void reportWriteFailure(QWidget *parent, const QString &path);

private:
    QString m_directory;
};
