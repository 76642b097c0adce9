// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/filesave.h"

#include "common/dialogs.h"
#include "common/filepaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace FileSave {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FileSave", text);
}

// Some file systems learn that the disk is full only when the data is synced: ask now, as the
// commit's own sync does not say.
bool syncToDisk(QSaveFile &file, QString *reason)
{
#ifdef Q_OS_WIN
    const bool synced = ::_commit(file.handle()) == 0;
#else
    int result;
    do
        result = ::fsync(file.handle());
    while (result != 0 && errno == EINTR);
    // Devices that cannot be synced (a pipe, a terminal) have nothing more to lose.
    const bool synced = result == 0 || errno == EINVAL || errno == EROFS;
#endif
    if (!synced)
        *reason = qt_error_string(errno);
    return synced;
}

// Hands the writes on to the file and keeps the reason for the first one refused. The writers (an
// image, a text or XML stream, a PDF) go on writing after a failure, and every write clears the
// file's own error, so the file alone would end with no reason to show.
class FirstFailure : public QIODevice
{
public:
    explicit FirstFailure(QSaveFile &file)
        : m_file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QString reason() const { return m_reason; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = m_file.write(data, size);
        if (written != size && m_reason.isEmpty())
            m_reason = m_file.errorString();
        return written;
    }

private:
    QSaveFile &m_file;
    QString m_reason;
};

} // namespace

bool commit(QSaveFile &file, QString *reason)
{
    if (!file.flush()) {
        *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!syncToDisk(file, reason)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

bool save(QWidget *parent, const QString &path, const std::function<bool(QIODevice *)> &write)
{
    QSaveFile file(path);
    QString reason;
    if (file.open(QIODevice::WriteOnly)) {
        FirstFailure out(file);
        const bool written = write(&out);
        reason = out.reason();
        if (written && reason.isEmpty() && commit(file, &reason))
            return true;
        if (reason.isEmpty())
            reason = file.errorString();
        file.cancelWriting();
    } else {
        reason = file.errorString();
    }
    reportFailure(parent, path, reason);
    return false;
}

void reportFailure(QWidget *parent, const QString &path, const QString &reason)
{
    Dialogs::critical(parent, tr("错误"), tr("写入文件失败：%1（%2）").arg(shownPath(path), reason));
}

bool mayReplace(QWidget *parent, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return Dialogs::question(parent, tr("询问"), tr("%1 已存在。\n要替换它吗？").arg(shownPath(path)));
}

} // namespace FileSave
