// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/textsearch.h"

#include <QTextDocument>

#include <algorithm>

// A literal search compiles nothing and leaves m_expression default, which isValid never consults.
TextSearch::TextSearch(const QString &pattern, bool matchCase, bool regularExpression)
    : m_pattern(pattern)
    , m_case(matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive)
    , m_regex(regularExpression)
{
    if (!m_regex)
        return;
    // The multiline option makes ^ and $ match at every line. Without the dot-matches-all option,
    // . stops at line breaks. Unicode properties let \w and \d match beyond ASCII.
    QRegularExpression::PatternOptions options =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!matchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    m_expression = QRegularExpression(pattern, options);
}

bool TextSearch::isValid() const
{
    return !m_regex || m_expression.isValid();
}

QString TextSearch::errorString() const
{
    return isValid() ? QString() : m_expression.errorString();
}

int TextSearch::errorOffset() const
{
    // -1 when there is no error, as with a literal pattern.
    return isValid() ? -1 : m_expression.patternErrorOffset();
}

QVector<TextMatch> TextSearch::findAll(const QString &text) const
{
    QVector<TextMatch> found;
    // For an empty literal, indexOf would find a match at `at` forever, since the step adds a size
    // of 0.
    if (m_pattern.isEmpty() || !isValid())
        return found;
    if (!m_regex) {
        // Each search resumes where the last match ended. For "aa" in "aaaaa" this finds 0 and 2,
        // and the search from 4 finds nothing.
        for (int at = text.indexOf(m_pattern, 0, m_case); at >= 0;
             at = text.indexOf(m_pattern, at + m_pattern.size(), m_case))
            found.append({at, int(m_pattern.size())});
        return found;
    }
    // The global match steps over an empty match itself, so an expression that matches nothing
    // but empty strings still ends.
    QRegularExpressionMatchIterator it = m_expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Empty matches are dropped, since there is nothing to highlight.
        if (m.capturedLength() > 0)
            found.append({m.capturedStart(), m.capturedLength()});
    }
    return found;
}

QVector<TextMatch> TextSearch::findAll(const QTextDocument *document) const
{
    // The plain text has one character for each position of the document: line and paragraph
    // breaks become line feeds, nothing is left out.
    return findAll(document->toPlainText());
}

namespace MatchSteps {

// The binary search needs matches sorted by position, as findAll gives them. Example: for starts
// {3, 8, 15}, position 8 gives 1 and position 16 gives 3.
int indexFrom(const QVector<TextMatch> &matches, int position)
{
    const auto it = std::lower_bound(matches.cbegin(), matches.cend(), position,
                                     [](const TextMatch &m, int p) { return m.position < p; });
    return int(it - matches.cbegin());
}

int firstFrom(const QVector<TextMatch> &matches, int position)
{
    if (matches.isEmpty())
        return -1;
    const int index = indexFrom(matches, position);
    // Past the last match the search wraps: with starts {3, 8, 15}, position 16 gives 0.
    return index == matches.size() ? 0 : index;
}

int step(int count, int current, bool forward)
{
    if (count <= 0)
        return -1;
    // An index out of range is treated like no current match.
    if (current < 0 || current >= count)
        return forward ? 0 : count - 1;
    // Adding count before subtracting keeps the remainder non-negative. Example: count 3, current
    // 0, backward gives (0 + 2) % 3 = 2.
    return forward ? (current + 1) % count : (current + count - 1) % count;
}

} // namespace MatchSteps
