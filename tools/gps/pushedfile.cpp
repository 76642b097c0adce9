// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/pushedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

// The mode a new file gets from the user's umask. Read from /proc, because setting the umask to
// find it out would open a window in which other threads create files with the wrong mode.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666 & ~mask);
}

} // namespace

PushedFile::PushedFile() = default;

PushedFile::~PushedFile() = default;

bool PushedFile::begin(const QString &folder, const QString &name)
{
    discard();
    m_error.clear();
    const QDir dir(folder);
    m_target = dir.filePath(name);
    // QTemporaryFile creates with O_CREAT | O_EXCL (or O_TMPFILE), mode 0600: a link or file planted
    // under the name it picks makes it pick another, it never opens one. The name is hidden, and
    // pushed names with a leading "." are refused, so a device can never name it either.
    auto temp = std::make_unique<QTemporaryFile>(dir.filePath(QStringLiteral(".pelmora-push-XXXXXX")));
    if (!temp->open()) {
        m_error = temp->errorString();
        return false;
    }
    m_temp = std::move(temp);
    return true;
}

bool PushedFile::finish(const QByteArray &content)
{
    if (!m_temp) {
        m_error = QStringLiteral("no push in progress");
        return false;
    }
    bool ok = m_temp->write(content) == content.size() && m_temp->flush();
    if (!ok)
        m_error = m_temp->errorString();
    if (ok && ::fchmod(m_temp->handle(), newFileMode()) != 0) {
        m_error = qt_error_string(errno);
        ok = false;
    }
    m_temp->close();
    if (ok && std::rename(QFile::encodeName(m_temp->fileName()).constData(),
                          QFile::encodeName(m_target).constData()) != 0) {
        m_error = qt_error_string(errno);
        ok = false;
    }
    // After the rename the temporary name belongs to nobody: removing it could hit someone else's.
    if (ok)
        m_temp->setAutoRemove(false);
    m_temp.reset();
    return ok;
}

void PushedFile::discard()
{
    m_temp.reset();
}
