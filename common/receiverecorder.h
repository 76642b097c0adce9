// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QObject>

class QCheckBox;
class QLineEdit;

// Receive-to-file: while its check box is checked, every received chunk goes to the file named in
// its path edit, raw. Checking the box chooses (a new name will do) and opens the file, with the
// questions about a missing file and about a non-empty one (append, overwrite, or back out with
// the file untouched and the box unchecked); a file that cannot be opened unchecks the box with a
// message. The file stays open across port opens and closes until the box is unchecked.
class ReceiveRecorder : public QObject
{
    Q_OBJECT
public:
    ReceiveRecorder(QCheckBox *box, QLineEdit *pathEdit, QObject *parent);

    bool isRecording() const { return m_file.isOpen(); }
    void record(const QByteArray &chunk);
    // Once a second, so that recorded data reaches the disk soon.
    void flush();

    // The box's state-changed step.
    void boxChanged(int state);

private:
    bool start();

    QCheckBox *m_box;
    QLineEdit *m_pathEdit;
    QFile m_file;
};
