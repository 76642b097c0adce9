#include "common/dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {

namespace {

class RealDialogs : public Answerer
{
public:
    bool answerQuestion(const Request &r) override
    {
        QMessageBox box(QMessageBox::Question, r.title, r.text, QMessageBox::NoButton, r.parent);
        QPushButton *ok =
            box.addButton(QCoreApplication::translate("Dialogs", "确定"), QMessageBox::AcceptRole);
        QPushButton *cancel =
            box.addButton(QCoreApplication::translate("Dialogs", "取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == ok;
    }
    QString answerOpenFile(const Request &r) override
    {
        return QFileDialog::getOpenFileName(r.parent, r.title, r.directory, r.text);
    }
    void showMessage(const Request &r) override
    {
        if (r.kind == Kind::Critical)
            QMessageBox::critical(r.parent, r.title, r.text, QMessageBox::Ok);
        else
            QMessageBox::information(r.parent, r.title, r.text, QMessageBox::Ok);
    }
};

RealDialogs realDialogs;
Answerer *current = &realDialogs;

} // namespace

void setAnswerer(Answerer *answerer)
{
    current = answerer ? answerer : &realDialogs;
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    current->showMessage({Kind::Information, parent, title, text, {}});
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    current->showMessage({Kind::Critical, parent, title, text, {}});
}

bool question(QWidget *parent, const QString &title, const QString &text)
{
    return current->answerQuestion({Kind::Question, parent, title, text, {}});
}

QString getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                        const QString &filter)
{
    return current->answerOpenFile({Kind::OpenFile, parent, title, filter, directory});
}

} // namespace Dialogs
