// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dialogs.h"
#include "common/foreigntext.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace Dialogs {

namespace {

// Messages name files and quote ports and peers: a box's text is never read as markup (a file
// called "<b>x" is a name, not a bold x). The text comes after the format, or it would be read as
// markup once already.
void showPlain(QMessageBox &box, const QString &text)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // exec blocks until the box closes; callers read clickedButton only after this returns.
    box.exec();
}

// The default Answerer hands this out: it shows nothing and never reports a cancel, so the task
// runs to its end.
class NoProgress : public Progress
{
public:
    void setValue(qint64) override {}
    bool wasCanceled() const override { return false; }
};

class ProgressDialog : public Progress
{
public:
    ProgressDialog(const Request &r, qint64 total)
        : m_dialog(QString(), QCoreApplication::translate("Dialogs", "取消"), 0, kSteps, r.parent)
        , m_total(qMax<qint64>(1, total))
    {
        m_dialog.setWindowTitle(r.title);
        auto *label = new QLabel(&m_dialog);
        ForeignText::prepareLabel(label);
        m_dialog.setLabel(label);
        m_dialog.setLabelText(r.text);
        // The window goes on drawing and receiving while its input waits for the task.
        m_dialog.setWindowModality(Qt::WindowModal);
        // The dialog appears only for a task it expects to take longer than half a second.
        m_dialog.setMinimumDuration(500);
        // With these two off, reaching the maximum neither hides nor resets the dialog, so
        // wasCanceled still answers after the last value.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    void setValue(qint64 done) override
    {
        // Scales to the dialog's 1000 steps: done 1,234,567 of 5,000,000 gives 1,234,567 × 1000 /
        // 5,000,000 = 246. Done is clamped to the total first, so the product stays within qint64.
        m_dialog.setValue(int(qBound<qint64>(0, done, m_total) * kSteps / m_total));
    }
    bool wasCanceled() const override { return m_dialog.wasCanceled(); }

private:
    static constexpr int kSteps = 1000; // the dialog counts in int; a long task in qint64
    QProgressDialog m_dialog;
    qint64 m_total;
};

class RealDialogs : public Answerer
{
public:
    bool answerQuestion(const Request &r) override
    {
        QMessageBox box(QMessageBox::Question, r.title, QString(), QMessageBox::NoButton, r.parent);
        QPushButton *ok =
            box.addButton(QCoreApplication::translate("Dialogs", "确定"), QMessageBox::AcceptRole);
        QPushButton *cancel =
            box.addButton(QCoreApplication::translate("Dialogs", "取消"), QMessageBox::RejectRole);
        // Escape or closing the box counts as cancel, so the answer is true only when the user
        // presses the OK button.
        box.setEscapeButton(cancel);
        showPlain(box, r.text);
        return box.clickedButton() == ok;
    }
    int answerChoice(const Request &r) override
    {
        QMessageBox box(QMessageBox::Question, r.title, QString(), QMessageBox::NoButton, r.parent);
        QList<QAbstractButton *> buttons;
        for (const QString &label : r.buttons)
            buttons << box.addButton(label, QMessageBox::ActionRole);
        // Escape picks the last button. Any close that pressed none of them also maps to the last
        // index, and with no buttons the answer is -1.
        if (!buttons.isEmpty())
            box.setEscapeButton(buttons.last());
        showPlain(box, r.text);
        const int pressed = buttons.indexOf(box.clickedButton());
        return pressed >= 0 ? pressed : int(r.buttons.size()) - 1;
    }
    QString answerOpenFile(const Request &r) override
    {
        return QFileDialog::getOpenFileName(r.parent, r.title, r.directory, r.text);
    }
    QString answerSaveFile(const Request &r) override
    {
        return QFileDialog::getSaveFileName(r.parent, r.title, r.directory, r.text, nullptr,
                                            r.confirmOverwrite ? QFileDialog::Options()
                                                               : QFileDialog::DontConfirmOverwrite);
    }
    std::unique_ptr<Progress> startProgress(const Request &r, qint64 total) override
    {
        return std::make_unique<ProgressDialog>(r, total);
    }
    void showMessage(const Request &r) override
    {
        QMessageBox box(r.kind == Kind::Critical ? QMessageBox::Critical : QMessageBox::Information, r.title,
                        QString(), QMessageBox::Ok, r.parent);
        showPlain(box, r.text);
    }
};

RealDialogs realDialogs;
// Every call in this namespace goes through current, which starts at the real dialogs.
Answerer *current = &realDialogs;

} // namespace

// An answerer that does not override this chooses no file.
QString Answerer::answerSaveFile(const Request &)
{
    return QString();
}

int Answerer::answerChoice(const Request &r)
{
    // The same answer as escape in the real box: the last button, or -1 when there are none.
    return int(r.buttons.size()) - 1;
}

std::unique_ptr<Progress> Answerer::startProgress(const Request &, qint64)
{
    return std::make_unique<NoProgress>();
}

void setAnswerer(Answerer *answerer)
{
    // A null answerer puts the real dialogs back.
    current = answerer ? answerer : &realDialogs;
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    // The fields go in this order: kind, parent, title, text, directory, buttons,
    // confirmOverwrite.
    current->showMessage({Kind::Information, parent, title, text, {}, {}, true});
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    current->showMessage({Kind::Critical, parent, title, text, {}, {}, true});
}

bool question(QWidget *parent, const QString &title, const QString &text)
{
    return current->answerQuestion({Kind::Question, parent, title, text, {}, {}, true});
}

int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    const int pressed = current->answerChoice({Kind::Choice, parent, title, text, {}, buttons, true});
    // An answer outside the buttons becomes the last one, as escape gives; with no buttons the
    // result is -1.
    return pressed >= 0 && pressed < buttons.size() ? pressed : int(buttons.size()) - 1;
}

QString getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                        const QString &filter)
{
    // The filter travels in the text field, and answerOpenFile reads it back from there as the
    // file filter.
    return current->answerOpenFile({Kind::OpenFile, parent, title, filter, directory, {}, true});
}

QString getSaveFileName(QWidget *parent, const QString &title, const QString &suggestedPath,
                        const QString &filter, bool confirmOverwrite)
{
    return current->answerSaveFile(
        {Kind::SaveFile, parent, title, filter, suggestedPath, {}, confirmOverwrite});
}

std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, const QString &text, qint64 total)
{
    return current->startProgress({Kind::Progress, parent, title, text, {}, {}, true}, total);
}

} // namespace Dialogs
