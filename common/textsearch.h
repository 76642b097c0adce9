// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVector>

class QTextDocument;

// One place where the text looked for was found: the characters [position, position + length).
struct TextMatch
{
    int position = 0;
    int length = 0;

    int end() const { return position + length; }
    bool operator==(const TextMatch &o) const { return position == o.position && length == o.length; }
};

// What the user looks for in a text: literal text or a regular expression, with or without regard
// to case. Pure: a pattern and a text in, the places out.
//
// Matches never overlap: the next one is looked for where the last one ended ("aa" is found twice
// in "aaaaa"). An expression's empty matches (of "x*", "^" or a lookahead) are not counted, since
// there is nothing to show of them, and never stop the search. In an expression ^ and $ match at
// every line, and . never crosses a line break.
class TextSearch
{
public:
    TextSearch() = default;
    TextSearch(const QString &pattern, bool matchCase, bool regularExpression);

    bool isEmpty() const { return m_pattern.isEmpty(); }
    // False for an expression that does not compile; it finds nothing then.
    bool isValid() const;
    // Why the expression does not compile, and the character where that shows (from 0).
    QString errorString() const;
    int errorOffset() const;

    // Every match in the text, in order. Nothing for an empty or invalid pattern.
    QVector<TextMatch> findAll(const QString &text) const;
    // The same in a document, by document position (each line or paragraph break counts one).
    QVector<TextMatch> findAll(const QTextDocument *document) const;

private:
    QString m_pattern;
    Qt::CaseSensitivity m_case = Qt::CaseInsensitive;
    bool m_regex = false;
    QRegularExpression m_expression;
};

// Moving through a list of matches in document order.
namespace MatchSteps {

// The index of the first match that starts at or after position; the number of matches when none
// does.
int indexFrom(const QVector<TextMatch> &matches, int position);
// The first match that starts at or after position, else the first of all (the search wraps);
// -1 when there is none.
int firstFrom(const QVector<TextMatch> &matches, int position);
// The match after (forward) or before current among count matches, wrapping at either end. With no
// current match (-1) forward gives the first and backward the last; -1 when there is none.
int step(int count, int current, bool forward);

} // namespace MatchSteps
