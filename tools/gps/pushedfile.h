// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

// A file a device pushes into a folder (the working directory). Anything that can reach the tab's
// server may push, so nothing already in the folder is opened, truncated or followed: the bytes go
// to a new file of their own there (QTemporaryFile: without a name where the system offers that,
// else under a hidden name created with O_EXCL), which takes the pushed name only once it is
// complete, by rename(): that replaces a symbolic link of the name instead of writing through it.
// A push that stops half way leaves whatever had the name before.
class PushedFile
{
public:
    PushedFile();
    ~PushedFile(); // an unfinished push leaves nothing behind

    // Starts a push of `name` (a plain file name, no folder parts) into `folder`; an unfinished push
    // is given up first. False when the temporary file cannot be made (errorString() says why).
    bool begin(const QString &folder, const QString &name);
    // Writes the whole content and puts the file in place, with the permission bits the user's
    // umask gives new files (0644 under the usual 022). False on failure; the temporary file is gone
    // either way, and whatever had the name is left as it was on failure.
    bool finish(const QByteArray &content);
    // Gives the push up: only the temporary file goes.
    void discard();

    bool isActive() const { return bool(m_temp); }
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QTemporaryFile> m_temp;
    QString m_target;
    QString m_error;
};
