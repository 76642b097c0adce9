// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripteddialogs.h"

// Registering here routes every Dialogs request made while this object lives to the answer methods
// below instead of to a real dialog; the destructor sets nullptr again, so no answerer is left
// registered after it.
ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setAnswerer(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::setAnswerer(nullptr);
}

bool ScriptedDialogs::answerQuestion(const Dialogs::Request &request)
{
    requests.append(request);
    // An exhausted queue answers false, so a question nobody scripted is declined rather than
    // blocking the test.
    return questionAnswers.isEmpty() ? false : questionAnswers.takeFirst();
}

int ScriptedDialogs::answerChoice(const Dialogs::Request &request)
{
    requests.append(request);
    // With no scripted choice the index of the last button is returned: for three buttons that is
    // 2, and for an empty button list it is -1.
    return choiceAnswers.isEmpty() ? int(request.buttons.size()) - 1 : choiceAnswers.takeFirst();
}

QString ScriptedDialogs::answerOpenFile(const Dialogs::Request &request)
{
    requests.append(request);
    // An empty string is how a cancelled file dialog is reported, both here and for save dialogs.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogs::answerSaveFile(const Dialogs::Request &request)
{
    requests.append(request);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

namespace {

// Writes straight into its owner's fields, so the ScriptedDialogs that created it must outlive it;
// m_updates counts this progress's own setValue calls only.
class ScriptedProgress : public Dialogs::Progress
{
public:
    explicit ScriptedProgress(ScriptedDialogs *owner)
        : m_owner(owner)
    {
        m_owner->progressShown = true;
    }
    ~ScriptedProgress() override { m_owner->progressShown = false; }
    void setValue(qint64 done) override
    {
        m_owner->progressValues.append(done);
        ++m_updates;
    }
    bool wasCanceled() const override
    {
        // With cancelProgressAfter at 2, this is false after the first setValue and true from the
        // second on; 0 cancels before any update, and a negative value never cancels.
        return m_owner->cancelProgressAfter >= 0 && m_updates >= m_owner->cancelProgressAfter;
    }

private:
    ScriptedDialogs *m_owner;
    int m_updates = 0;
};

} // namespace

std::unique_ptr<Dialogs::Progress> ScriptedDialogs::startProgress(const Dialogs::Request &request,
                                                                  qint64 total)
{
    Q_UNUSED(total);
    requests.append(request);
    return std::make_unique<ScriptedProgress>(this);
}

void ScriptedDialogs::showMessage(const Dialogs::Request &request)
{
    requests.append(request);
}

// Only Information and Critical requests count, so questions, choices, file dialogs and progress
// texts are left out.
QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto &r : requests) {
        if (r.kind == Dialogs::Kind::Information || r.kind == Dialogs::Kind::Critical)
            out << r.text;
    }
    return out;
}
