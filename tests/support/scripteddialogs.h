// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/dialogs.h"

#include <QList>
#include <QStringList>

// Answers every dialog without showing it and records what was asked. Questions are answered from
// a queue (then "取消"), choices from theirs (then the way out, the last button), open and save dialogs from
// their queues (then cancelled). Progress is recorded; it reports "cancelled" once it has been updated
// cancelProgressAfter times (never when negative).
class ScriptedDialogs : public Dialogs::Answerer
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    bool answerQuestion(const Dialogs::Request &request) override;
    QString answerOpenFile(const Dialogs::Request &request) override;
    void showMessage(const Dialogs::Request &request) override;
    QString answerSaveFile(const Dialogs::Request &request) override;
    int answerChoice(const Dialogs::Request &request) override;
    std::unique_ptr<Dialogs::Progress> startProgress(const Dialogs::Request &request, qint64 total) override;

    QList<bool> questionAnswers;
    QList<int> choiceAnswers;
    QStringList fileAnswers;
    QStringList saveAnswers;
    int cancelProgressAfter = -1;
    // Every value a progress was set to, and whether one is shown now.
    QList<qint64> progressValues;
    bool progressShown = false;
    QList<Dialogs::Request> requests;

    // The texts of the message boxes shown so far, in order.
    QStringList messages() const;
    void clear() { requests.clear(); }
};
