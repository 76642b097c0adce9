#pragma once

#include <QString>

class QWidget;

// Every message box and file dialog of the program goes through here, so that tests can answer them.
namespace Dialogs {

enum class Kind { Information, Critical, Question, OpenFile };

struct Request
{
    Kind kind;
    QWidget *parent;
    QString title;
    QString text; // message text; for a file dialog the filter
    QString directory;
};

class Answerer
{
public:
    virtual ~Answerer() = default;
    // For a question: true means "确定". For a file dialog: the chosen path, empty when cancelled.
    virtual bool answerQuestion(const Request &request) = 0;
    virtual QString answerOpenFile(const Request &request) = 0;
    virtual void showMessage(const Request &request) = 0;
};

// Installs a replacement for the real dialogs (nullptr restores them); the caller keeps ownership.
void setAnswerer(Answerer *answerer);

void information(QWidget *parent, const QString &title, const QString &text);
void critical(QWidget *parent, const QString &title, const QString &text);
// Buttons "确定" and "取消"; closing the box counts as "取消".
bool question(QWidget *parent, const QString &title, const QString &text);
QString getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                        const QString &filter);

} // namespace Dialogs
