#include "scripteddialogs.h"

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
    return questionAnswers.isEmpty() ? false : questionAnswers.takeFirst();
}

QString ScriptedDialogs::answerOpenFile(const Dialogs::Request &request)
{
    requests.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

void ScriptedDialogs::showMessage(const Dialogs::Request &request)
{
    requests.append(request);
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto &r : requests) {
        if (r.kind == Dialogs::Kind::Information || r.kind == Dialogs::Kind::Critical)
            out << r.text;
    }
    return out;
}
