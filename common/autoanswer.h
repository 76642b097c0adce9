// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QQueue>
#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <memory>

// Auto-answer: rules that reply to what arrives on a link, without widgets.

// One rule as the user typed it.
struct AnswerRule
{
    bool enabled = true;
    QString pattern; // when this is received ...
    QString reply;   // ... send this
    int delayMs = 0; // after this long
    bool once = false;

    static constexpr int kMaxDelayMs = 60000;

    bool operator==(const AnswerRule &o) const
    {
        return enabled == o.enabled && pattern == o.pattern && reply == o.reply && delayMs == o.delayMs &&
               once == o.once;
    }
};

// What a pattern or a reply field means:
// - "hex:" and hex pairs: those bytes, read as the send boxes read hex;
// - a pattern written "/.../": a regular expression over the received text (GB18030);
// - anything else: text with C escapes (\r \n \t \0 \\ \xHH), its characters in GB18030.
struct AnswerField
{
    Q_DECLARE_TR_FUNCTIONS(AnswerField)

public:
    QByteArray bytes;
    QString regex; // the expression between the slashes; empty for bytes
    bool isRegex = false;
    QString problem; // why the field cannot be used (empty when it can)
    // Index of the first character that is not used (hex that stops early, the place of an error in
    // a regular expression), -1 when all is.
    int markFrom = -1;

    bool usable() const { return isRegex ? !regex.isEmpty() : !bytes.isEmpty(); }

    static AnswerField pattern(const QString &text);
    static AnswerField reply(const QString &text);
};

// Text with C escapes to bytes: \r \n \t \0 \\ and \xHH (one or two hex digits) give their byte, the
// other characters their GB18030 bytes; any other escaped character stands for itself with its
// backslash.
QByteArray unescapeAnswerText(const QString &text);

// Finds the rules' patterns in streams of received bytes. Each source (a serial port, a TCP client,
// a UDP sender) is one stream: a pattern split between two reads of it matches once, when its last
// byte arrives, and the bytes of one match never make the same rule fire again. What is kept of a
// stream between reads is bounded: the longest text pattern less one byte, or kRegexCarry bytes
// while a regular expression is among the rules.
class AnswerMatcher
{
    Q_DECLARE_TR_FUNCTIONS(AnswerMatcher)

public:
    struct Firing
    {
        int rule; // index in the rules
        QByteArray reply;
        int delayMs;
        QString source;
    };
    struct Outcome
    {
        QVector<Firing> firings; // in the order their matches ended in the stream
        QVector<int> refused;    // rules whose regular expression took too long: no longer matched
        // Matches beyond kMaxFirings in one read: counted, not listed.
        qint64 unlisted = 0;
    };
    // More matches than this in one read are only counted: no link takes that many replies anyway.
    static constexpr int kMaxFirings = 1000;

    static constexpr int kRegexCarry = 1024;
    // Reads are matched in pieces of at most this size, and a regular expression that takes longer
    // than kRegexBudgetMs over one is refused.
    static constexpr int kPieceBytes = 64 * 1024;
    static constexpr int kRegexBudgetMs = 50;
    // The most streams followed at once; the one heard from least recently is forgotten first.
    static constexpr int kMaxSources = 64;

    AnswerMatcher();
    ~AnswerMatcher();

    // Takes new rules. What a rule has matched so far stays with it while its pattern stays the
    // same. Returns, per rule, why it cannot match (empty when it can).
    QStringList setRules(const QVector<AnswerRule> &rules);
    // Per rule, why it cannot match now (empty when it can).
    QStringList problems() const;
    // The rule's regular expression took too long over a read, or over the probes when it was set.
    bool isRefused(int rule) const;
    // A once-rule that fired is off until the rules are set again with it on.
    bool isSpent(int rule) const;

    Outcome feed(const QByteArray &bytes, const QString &source = QString());
    // Bytes kept of the source's stream for matches still to complete.
    int carried(const QString &source = QString()) const { return m_streams.value(source).carry.size(); }
    // The source's stream has ended (a client left).
    void forget(const QString &source);
    // Every stream starts afresh.
    void reset();

private:
    struct Compiled;
    struct Stream
    {
        QByteArray carry;
        QVector<int> from; // per rule: where in carry its next match may begin
        quint64 lastUse = 0;
    };
    void feedPiece(Stream &stream, const QByteArray &piece, const QString &source, Outcome &out);
    Stream &streamOf(const QString &source);
    int carryBytes() const;

    QVector<AnswerRule> m_rules;
    QVector<std::shared_ptr<Compiled>> m_compiled;
    QVector<bool> m_spent;
    QHash<QString, Stream> m_streams;
    quint64 m_uses = 0;
};

// At most perSecond replies in any second: take() says whether one more may go now.
class ReplyLimit
{
public:
    explicit ReplyLimit(int perSecond)
        : m_max(perSecond)
    {
    }
    bool take(qint64 nowMs);
    void clear() { m_times.clear(); }

private:
    int m_max;
    QQueue<qint64> m_times; // the last m_max replies that went
};
