// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/autoanswer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class SettingsGroup;

// The auto-answer rules of one tab: a master switch, a table of rules edited in place (columns
// 启用, 收到, 回复, 延时ms, 仅一次) with add and remove buttons, and what runs them.
//
// The tab hands it every read (received()), and sends what it asks for (reply()) through its own
// send path; it never hands it what it sent or echoed, so the rules cannot answer themselves. At
// most kRepliesPerSecond replies leave in any second; the rest are dropped and counted in a notice.
// Every reply that leaves is announced by a notice "[自动应答 N] ..." first.
class AnswerPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Look {
        Page,        // fills a page of its own
        Collapsible, // a header line that shows the table when opened
    };
    static constexpr int kRepliesPerSecond = 100;

    // prefix: the tab's object-name prefix ("uart" gives uart_answerTable, uart_answerCheck).
    AnswerPanel(const QString &prefix, Look look, QWidget *parent = nullptr);
    ~AnswerPanel() override;

    void remember(const SettingsGroup &s);

    QTableWidget *table() const { return m_table; }
    QCheckBox *masterSwitch() const { return m_on; }
    bool isOn() const;

    QVector<AnswerRule> rules() const;
    void setRules(const QVector<AnswerRule> &rules);
    void addRule(const AnswerRule &rule);

    // Bytes read from a source (a client, a sender; empty for the one stream of a port).
    void received(const QByteArray &bytes, const QString &source = QString());
    // The source's stream has ended.
    void forget(const QString &source);

    // Replies dropped by the rate bound since the panel was made.
    quint64 droppedReplies() const { return m_droppedTotal; }

    // The rules as the settings file keeps them, and back (an error text when the text is not rules).
    static QString rulesText(const QVector<AnswerRule> &rules);
    static QString readRules(const QString &text, QVector<AnswerRule> *rules);

signals:
    void reply(const QByteArray &bytes, const QString &source);
    void notice(const QString &text);

private:
    void addRow(const AnswerRule &rule);
    void rulesEdited();
    void markProblems(const QStringList &problems);
    void switchedOn(bool on);
    void schedule(const AnswerMatcher::Firing &firing);
    void send(const AnswerMatcher::Firing &firing);
    void drop(quint64 count = 1);
    void reportDropped();
    void showOpen(bool open);

    QCheckBox *m_on;
    QTableWidget *m_table;
    QPushButton *m_add;
    QPushButton *m_remove;
    QToolButton *m_opener = nullptr;
    AnswerMatcher m_matcher;
    ReplyLimit m_scheduled{kRepliesPerSecond};
    ReplyLimit m_sent{kRepliesPerSecond};
    QElapsedTimer m_clock;
    // Parent of the timers of replies waiting for their delay: switching off deletes it with them.
    QPointer<QObject> m_waiting;
    QTimer *m_dropReport;
    quint64 m_dropped = 0; // since the last notice
    quint64 m_droppedTotal = 0;
    bool m_filling = false;      // the panel itself changes the table
    QSet<QString> m_refusedTold; // patterns whose refusal has been told
};
