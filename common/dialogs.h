// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// Every message box and file dialog of the program goes through here, so that tests can answer them.
namespace Dialogs {

enum class Kind { Information, Critical, Question, Choice, OpenFile, SaveFile, Progress };

struct Request
{
    Kind kind;
    QWidget *parent;
    QString title;
    QString text;          // message text; for a file dialog the filter
    QString directory;     // for a save dialog the suggested path
    QStringList buttons;   // for a choice, in order; the last one is the way out
    bool confirmOverwrite; // for a save dialog: the system asks before an existing file is chosen
};

// A long task's progress, shown with a cancel button while the window keeps working. Gone when the
// object is destroyed.
class Progress
{
public:
    virtual ~Progress() = default;
    // done out of the total given when it started.
    virtual void setValue(qint64 done) = 0;
    virtual bool wasCanceled() const = 0;
};

class Answerer
{
public:
    virtual ~Answerer() = default;
    // For a question: true means "确定". For a file dialog: the chosen path, empty when cancelled.
    virtual bool answerQuestion(const Request &request) = 0;
    virtual QString answerOpenFile(const Request &request) = 0;
    virtual void showMessage(const Request &request) = 0;
    // Answerers that never save files or show progress need not say so: a save dialog is then
    // cancelled, and progress is shown nowhere and never cancelled.
    virtual QString answerSaveFile(const Request &request);
    // The index of the button pressed. Answerers that never meet a choice take the way out.
    virtual int answerChoice(const Request &request);
    virtual std::unique_ptr<Progress> startProgress(const Request &request, qint64 total);
};

// Installs a replacement for the real dialogs (nullptr restores them); the caller keeps ownership.
void setAnswerer(Answerer *answerer);

void information(QWidget *parent, const QString &title, const QString &text);
void critical(QWidget *parent, const QString &title, const QString &text);
// Buttons "确定" and "取消"; closing the box counts as "取消".
bool question(QWidget *parent, const QString &title, const QString &text);
// A question with its own buttons, the last of them the way out (Esc and closing the box press it
// too). The index of the button pressed.
int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons);
QString getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                        const QString &filter);
// The system asks before replacing an existing file unless the caller asks its own question about
// it (confirmOverwrite false). Empty when cancelled.
QString getSaveFileName(QWidget *parent, const QString &title, const QString &suggestedPath,
                        const QString &filter, bool confirmOverwrite = true);
// Text above the bar, a "取消" button; the dialog appears only when the task takes a while.
std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, const QString &text, qint64 total);

} // namespace Dialogs
