#pragma once

#include "common/dialogs.h"

#include <QList>
#include <QStringList>

// Answers every dialog without showing it and records what was asked. Questions are answered from
// a queue (then "取消"), file dialogs from a queue (then cancelled).
class ScriptedDialogs : public Dialogs::Answerer
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    bool answerQuestion(const Dialogs::Request &request) override;
    QString answerOpenFile(const Dialogs::Request &request) override;
    void showMessage(const Dialogs::Request &request) override;

    QList<bool> questionAnswers;
    QStringList fileAnswers;
    QList<Dialogs::Request> requests;

    // The texts of the message boxes shown so far, in order.
    QStringList messages() const;
    void clear() { requests.clear(); }
};
