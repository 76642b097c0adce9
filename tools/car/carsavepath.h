// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// Where the smart-car tab's save dialogs start: the folder of the last file chosen in any of them
// (the home folder at first). One per tab, shared by its pages.
class CarSavePath
{
public:
    // Asks for a file, suggesting "<prefix>-yyyyMMdd-HHmmss.<extension>" in the last folder. A name
    // typed without an extension gets this one; when that names an existing file the user is asked
    // whether to replace it, and a "no" goes back to the dialog. Empty when cancelled.
    QString choose(QWidget *parent, const QString &title, const QString &prefix, const QString &extension,
                   const QString &filter);

    QString directory() const;
    void setDirectory(const QString &directory) { m_directory = directory; }
    static QString suggestedName(const QString &prefix, const QString &extension, const QDateTime &when);

private:
    QString m_directory;
};
