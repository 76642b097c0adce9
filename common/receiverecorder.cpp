// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/receiverecorder.h"

#include "common/dialogs.h"
#include "common/filepaths.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

ReceiveRecorder::ReceiveRecorder(QCheckBox *box, QLineEdit *pathEdit, QObject *parent)
    : QObject(parent)
    , m_box(box)
    , m_pathEdit(pathEdit)
{
}

void ReceiveRecorder::record(const QByteArray &chunk)
{
    if (m_box->isChecked() && m_file.isOpen())
        m_file.write(chunk);
}

void ReceiveRecorder::flush()
{
    if (m_file.isOpen())
        m_file.flush();
}

void ReceiveRecorder::boxChanged(int state)
{
    if (state != Qt::Unchecked) {
        if (!start())
            m_box->setChecked(false); // comes back here unchecked
        return;
    }
    m_box->setChecked(false);
    if (m_file.isOpen())
        m_file.close();
}

// Opens the file; false means recording stays off (any message has been shown).
bool ReceiveRecorder::start()
{
    const QString questionTitle = tr("询问");
    const QString shownBefore = m_pathEdit->text();
    QString path;
    if (!m_pathEdit->text().isEmpty()) {
        path = typedPath(m_pathEdit->text());
        if (!QFileInfo::exists(path)) {
            if (!Dialogs::question(nullptr, questionTitle, tr("打开文件失败，是否重新选择文件")))
                return false;
            // A cancelled dialog leaves no name, which the open below turns into its message.
            path = chooseFileToWrite(QStringLiteral("*.*"));
            m_pathEdit->setText(shownPath(path));
        }
    } else {
        path = chooseFileToWrite(tr("所有文件(*.*)"));
        if (path.isEmpty())
            return false;
        m_pathEdit->setText(shownPath(path));
    }

    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    const QFileInfo info(path);
    if (info.isFile() && info.size() > 0) {
        // Backing out must leave the file as it was: a recording the user meant to keep is not
        // lost to a question answered in haste.
        enum { Append, Overwrite, Cancel };
        const int answer = Dialogs::choose(nullptr, questionTitle, tr("文件非空，追加到末尾还是覆盖？"),
                                           {tr("追加"), tr("覆盖"), tr("取消")});
        if (answer == Cancel) {
            m_pathEdit->setText(shownBefore);
            return false;
        }
        mode |= answer == Append ? QIODevice::Append : QIODevice::Truncate;
    }
    m_file.close();
    m_file.setFileName(path);
    if (!path.isEmpty() && m_file.open(mode))
        return true;
    m_box->setChecked(false);
    Dialogs::critical(nullptr, tr("错误"), tr("打开文件失败"));
    return false;
}
