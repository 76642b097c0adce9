// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/autoanswer.h"

#include "common/conversions.h"

#include <QElapsedTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

namespace {

// The prefix is matched case-insensitively in AnswerField::reply, and its length shifts hex
// positions back into the field as typed.
const QString kHexPrefix = QStringLiteral("hex:");

int hexDigit(QChar c)
{
    // Only ASCII hex digits count; any other character gives -1, which ends a \x escape.
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Everything after the prefix is read as hex; when reading stops early, markFrom is moved past the
// prefix so it indexes the whole field, e.g. stopAt 3 gives markFrom 7.
AnswerField hexField(const QString &text)
{
    AnswerField f;
    const HexReading r = read_hex_text(text.mid(kHexPrefix.size()));
    f.bytes = r.bytes;
    if (r.stop != HexReading::Stop::None)
        f.markFrom = kHexPrefix.size() + r.stopAt;
    return f;
}

// The length of the GB18030 character at p: 1, 2 or 4 bytes; a byte that starts no character counts
// alone. 0 when the character is cut off by the end of the data.
int gbCharLength(const uchar *p, int avail)
{
    // In decode this is only reached for bytes of 0x80 and up, so 0x80 and 0xFF each become one
    // replacement character.
    if (p[0] < 0x81 || p[0] == 0xFF)
        return 1;
    if (avail < 2)
        return 0;
    // A second byte in a two-byte trail range ends a two-byte character; a digit byte 0x30–0x39
    // leads on to the four-byte form; anything else leaves the lead byte alone, and the next byte
    // is decoded afresh.
    if ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0x80 && p[1] <= 0xFE))
        return 2;
    if (p[1] < 0x30 || p[1] > 0x39)
        return 1;
    // Returning 0 rather than 1 for a character cut off by the end makes decode stop before it
    // instead of turning it into replacement characters.
    if (avail < 3)
        return 0;
    if (p[2] < 0x81 || p[2] == 0xFF)
        return 1;
    if (avail < 4)
        return 0;
    return (p[3] >= 0x30 && p[3] <= 0x39) ? 4 : 1;
}

// The received bytes as text for the regular expressions, with where each character begins in
// the bytes (and, after the last one, where the decoded part ends). A character cut off at the end
// is left for the next read.
struct DecodedText
{
    QString text;
    QVector<int> byteAt;
};

// ASCII bytes map one to one; other characters take their length from gbCharLength, and every
// UTF-16 unit of a character records the byte where that character starts. E.g. "A" followed by a
// two-byte character that decodes to one unit gives byteAt {0, 1, 3}.
DecodedText decode(const QByteArray &bytes)
{
    DecodedText d;
    d.text.reserve(bytes.size());
    d.byteAt.reserve(bytes.size() + 1);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            d.text.append(QChar(p[i]));
            d.byteAt.append(i);
            ++i;
            continue;
        }
        const int len = gbCharLength(p + i, n - i);
        if (len == 0)
            break;
        // The inner loop records one byteAt entry for however many units the conversion yields, so
        // byteAt stays as long as the text.
        const QString c = len == 1 ? QString(QChar::ReplacementCharacter)
                                   : bytes_to_text(QByteArray::fromRawData(bytes.constData() + i, len));
        for (int k = 0; k < c.size(); ++k)
            d.byteAt.append(i);
        d.text.append(c);
        i += len;
    }
    // This final entry is what capturedEnd of a match that runs to the end of the text indexes,
    // and it lets lower_bound in feedPiece map an offset past the decoded part to text.size().
    d.byteAt.append(i);
    return d;
}

// How long the matching took, in milliseconds of this thread's own time where the system counts it, so
// that a machine busy with other work does not make a rule look slow.
class MatchClock
{
public:
    MatchClock() { m_start = now(); }
    qint64 elapsed() const { return now() - m_start; }

private:
    // On Unix this is the thread's CPU clock truncated to milliseconds; if that call fails, or on
    // other systems, a wall timer started on first use is read instead, and that does count time
    // spent on other work.
    static qint64 now()
    {
#ifdef Q_OS_UNIX
        timespec t{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#endif
        static QElapsedTimer wall;
        if (!wall.isValid())
            wall.start();
        return wall.elapsed();
    }
    qint64 m_start;
};

// Texts on which a regular expression that backtracks without end shows it.
const QStringList &probeTexts()
{
    // Each probe is exactly one piece long: kPieceBytes - 1 copies of one character and a final
    // '!', so a pattern built for runs of letters, digits or spaces can only fail at the very end.
    static const QStringList texts = [] {
        QStringList t;
        for (const char c : {'a', '0', ' '})
            t << QString(AnswerMatcher::kPieceBytes - 1, QLatin1Char(c)) + QLatin1Char('!');
        return t;
    }();
    return texts;
}

} // namespace

// Plain characters gather in run and are encoded together by text_to_bytes; an escape that gives a
// raw byte flushes the run first so the output keeps the typed order. E.g. "OK\r\n" gives 'O',
// 'K', 0x0D, 0x0A. A lone backslash at the end stays as text.
QByteArray unescapeAnswerText(const QString &text)
{
    QByteArray out;
    QString run; // plain characters not yet encoded
    const auto flush = [&] {
        out += text_to_bytes(run);
        run.clear();
    };
    const auto putByte = [&](char b) {
        flush();
        out.append(b);
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            run.append(c);
            continue;
        }
        const QChar e = text.at(++i);
        switch (e.unicode()) {
        case 'r':
            putByte('\r');
            break;
        case 'n':
            putByte('\n');
            break;
        case 't':
            putByte('\t');
            break;
        case '0':
            putByte('\0');
            break;
        // An escaped backslash joins the run, so it is encoded with the text around it as one
        // backslash.
        case '\\':
            run.append(QLatin1Char('\\'));
            break;
        case 'x': {
            int value = -1;
            int digits = 0;
            // At most two hex digits are taken: "\x41" gives 0x41, "\x4G" gives 0x04 followed by
            // the text "G", and "\xG" keeps "\x" as text.
            while (digits < 2 && i + 1 < text.size() && hexDigit(text.at(i + 1)) >= 0) {
                value = (value < 0 ? 0 : value * 16) + hexDigit(text.at(++i));
                ++digits;
            }
            if (digits == 0)
                run.append(QStringLiteral("\\x"));
            else
                putByte(char(value));
            break;
        }
        // An unknown escape such as "\q" stays as both characters.
        default:
            run.append(QLatin1Char('\\'));
            run.append(e);
        }
    }
    flush();
    return out;
}

AnswerField AnswerField::reply(const QString &text)
{
    // The hex form also serves patterns that are not in slashes, since pattern() falls through to
    // reply().
    if (text.startsWith(kHexPrefix, Qt::CaseInsensitive))
        return hexField(text);
    AnswerField f;
    f.bytes = unescapeAnswerText(text);
    return f;
}

AnswerField AnswerField::pattern(const QString &text)
{
    // Only a field of at least two characters that starts and ends with '/' is an expression; "/"
    // alone is text.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('/')) && text.endsWith(QLatin1Char('/'))) {
        AnswerField f;
        f.isRegex = true;
        f.regex = text.mid(1, text.size() - 2);
        const QRegularExpression re(f.regex);
        if (!re.isValid()) {
            f.problem = tr("正则表达式有误：%1").arg(re.errorString());
            // The error offset counts within the expression, so 1 is added for the opening slash
            // to point into the typed field.
            f.markFrom = 1 + re.patternErrorOffset();
            // Clearing the expression makes usable() false, so an invalid one never matches.
            f.regex.clear();
        } else if (f.regex.isEmpty()) {
            f.problem = tr("正则表达式为空");
        }
        return f;
    }
    AnswerField f = reply(text);
    // A non-empty field that gives no bytes, such as "hex:" alone, gets a problem; an empty field
    // gets none but is still unusable.
    if (f.bytes.isEmpty() && !text.isEmpty())
        f.problem = tr("没有要匹配的字节");
    return f;
}

// ---- matching ----

struct AnswerMatcher::Compiled
{
    // setRules compares this with the new pattern to decide whether the compiled form and the
    // streams' positions are kept.
    QString text; // the pattern as typed
    AnswerField field;
    QRegularExpression re;
    bool refused = false;

    explicit Compiled(const QString &pattern)
        : text(pattern)
        , field(AnswerField::pattern(pattern))
    {
        if (!field.isRegex || field.regex.isEmpty())
            return;
        re.setPattern(field.regex);
        // Compiling here keeps compile time out of the probes' clock; a refused probe skips the
        // rest.
        re.optimize();
        // One that cannot get through a read of ordinary data in time is refused before it runs.
        // The search for the first match is where backtracking shows; the matches after it cost
        // what they find.
        for (const QString &probe : probeTexts()) {
            const MatchClock clock;
            re.match(probe);
            if (clock.elapsed() > kRegexBudgetMs) {
                refuse();
                return;
            }
        }
    }
    void refuse()
    {
        refused = true;
        field.problem =
            AnswerMatcher::tr("正则表达式匹配太慢（64 KiB 超过 %1 毫秒），规则不用").arg(kRegexBudgetMs);
    }
    // A text pattern needs its length less one carried, e.g. 4 bytes for a 5-byte pattern; an
    // expression is counted as kRegexCarry + 1 so that kRegexCarry bytes are kept.
    int length() const { return field.isRegex ? kRegexCarry + 1 : field.bytes.size(); }
    bool usable() const { return field.usable() && !refused; }
};

AnswerMatcher::AnswerMatcher() = default;
AnswerMatcher::~AnswerMatcher() = default;

// Rules are compared by index: one whose pattern text equals the old one at the same index keeps
// its Compiled, refusal included, and its stream offsets, while a moved or inserted rule is
// compiled and probed again. m_spent is cleared for all rules, so once-rules may fire again.
QStringList AnswerMatcher::setRules(const QVector<AnswerRule> &rules)
{
    QVector<std::shared_ptr<Compiled>> compiled;
    QVector<bool> same;
    for (int i = 0; i < rules.size(); ++i) {
        same.append(i < m_compiled.size() && m_compiled[i]->text == rules[i].pattern);
        compiled.append(same[i] ? m_compiled[i] : std::make_shared<Compiled>(rules[i].pattern));
    }
    for (Stream &stream : m_streams) {
        // A new pattern starts with the next byte, so that what came before cannot fire it.
        QVector<int> from(rules.size(), stream.carry.size());
        for (int i = 0; i < rules.size(); ++i)
            if (same[i])
                from[i] = stream.from[i];
        stream.from = from;
    }
    m_compiled = compiled;
    m_rules = rules;
    m_spent = QVector<bool>(rules.size(), false);
    return problems();
}

QStringList AnswerMatcher::problems() const
{
    QStringList out;
    for (const auto &c : m_compiled)
        out << c->field.problem;
    return out;
}

bool AnswerMatcher::isRefused(int rule) const
{
    return rule >= 0 && rule < m_compiled.size() && m_compiled[rule]->refused;
}

bool AnswerMatcher::isSpent(int rule) const
{
    return rule >= 0 && rule < m_spent.size() && m_spent[rule];
}

void AnswerMatcher::forget(const QString &source)
{
    m_streams.remove(source);
}

void AnswerMatcher::reset()
{
    m_streams.clear();
}

int AnswerMatcher::carryBytes() const
{
    int longest = 0;
    for (int i = 0; i < m_rules.size(); ++i)
        if (m_rules[i].enabled && m_compiled[i]->usable())
            longest = std::max(longest, m_compiled[i]->length());
    // With no usable enabled rule nothing is carried; max keeps 0 - 1 from going negative.
    return std::max(0, longest - 1);
}

AnswerMatcher::Stream &AnswerMatcher::streamOf(const QString &source)
{
    auto it = m_streams.find(source);
    if (it == m_streams.end()) {
        // At kMaxSources streams, the one with the smallest lastUse is erased before the new one
        // is added.
        if (m_streams.size() >= kMaxSources) {
            auto oldest =
                std::min_element(m_streams.begin(), m_streams.end(),
                                 [](const Stream &a, const Stream &b) { return a.lastUse < b.lastUse; });
            m_streams.erase(oldest);
        }
        it = m_streams.insert(source, Stream());
        it->from = QVector<int>(m_rules.size(), 0);
    }
    // m_uses rises on every feed, so lastUse orders streams by their most recent read.
    it->lastUse = ++m_uses;
    return *it;
}

AnswerMatcher::Outcome AnswerMatcher::feed(const QByteArray &bytes, const QString &source)
{
    Outcome out;
    // Empty reads or no rules return before a stream is made, so they never evict one.
    if (bytes.isEmpty() || m_rules.isEmpty())
        return out;
    Stream &stream = streamOf(source);
    // Pieces are fed in order and each appends its firings, so the order of the Outcome holds
    // across a large read.
    for (int at = 0; at < bytes.size(); at += kPieceBytes)
        feedPiece(stream, bytes.mid(at, kPieceBytes), source, out);
    return out;
}

void AnswerMatcher::feedPiece(Stream &stream, const QByteArray &piece, const QString &source, Outcome &out)
{
    // All offsets in stream.from index into this carried tail followed by the new piece.
    const QByteArray buffer = stream.carry + piece;
    struct Hit
    {
        int end;
        int rule;
    };
    QVector<Hit> hits;
    DecodedText text;
    bool decoded = false;
    for (int i = 0; i < m_rules.size(); ++i) {
        Compiled &c = *m_compiled[i];
        if (!m_rules[i].enabled || m_spent[i] || !c.usable()) {
            // Switched on again later, it starts with the bytes that arrive then.
            stream.from[i] = buffer.size();
            continue;
        }
        // Matching starts at from, so bytes already used by an earlier match of this rule, even in
        // the carry, cannot fire it again.
        int from = std::min(stream.from[i], int(buffer.size()));
        if (!c.field.isRegex) {
            for (int pos = buffer.indexOf(c.field.bytes, from); pos >= 0;
                 pos = buffer.indexOf(c.field.bytes, from)) {
                // Searching resumes after each match, so matches of one rule never overlap: "aa"
                // in "aaaa" fires at ends 2 and 4.
                from = pos + c.field.bytes.size();
                hits.append({from, i});
                if (m_rules[i].once)
                    break;
            }
        } else {
            if (!decoded) {
                text = decode(buffer);
                decoded = true;
            }
            // lower_bound turns the byte offset into the first character that starts at or after
            // it.
            const int start =
                int(std::lower_bound(text.byteAt.begin(), text.byteAt.end(), from) - text.byteAt.begin());
            const MatchClock clock;
            auto it = c.re.globalMatch(text.text, std::min(start, int(text.text.size())));
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                // Empty matches are skipped, since they would fire without using any bytes.
                if (m.capturedLength() == 0)
                    continue;
                from = text.byteAt[m.capturedEnd()];
                hits.append({from, i});
                if (m_rules[i].once)
                    break;
            }
            // The budget is checked after the whole search, so hits already found in this piece
            // still fire, but from now on the rule is unusable.
            if (clock.elapsed() > kRegexBudgetMs) {
                c.refuse();
                out.refused.append(i);
            }
        }
        stream.from[i] = from;
    }
    // The stable sort orders firings by the byte where each match ended; ties keep rule order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.end < b.end; });
    QHash<int, QByteArray> replies;
    for (const Hit &h : hits) {
        const AnswerRule &rule = m_rules[h.rule];
        if (m_spent[h.rule])
            continue;
        if (rule.once)
            m_spent[h.rule] = true;
        // Past kMaxFirings a hit is only counted, though a once-rule is still marked spent.
        if (out.firings.size() >= kMaxFirings) {
            ++out.unlisted;
            continue;
        }
        auto reply = replies.find(h.rule);
        // Each rule's reply is parsed once per piece and reused for its further hits.
        if (reply == replies.end())
            reply = replies.insert(h.rule, AnswerField::reply(rule.reply).bytes);
        out.firings.append({h.rule, *reply, rule.delayMs, source});
    }

    // Only the last carryBytes of the buffer are kept, and offsets shift down by what was dropped,
    // floored at 0: a 10-byte buffer keeping 4 drops 6, so from 8 becomes 2 and from 3 becomes 0.
    const int keep = std::min(carryBytes(), int(buffer.size()));
    const int dropped = buffer.size() - keep;
    stream.carry = buffer.right(keep);
    for (int &f : stream.from)
        f = std::max(0, f - dropped);
}

// ---- rate ----

bool ReplyLimit::take(qint64 nowMs)
{
    // Times at least 1000 ms old leave first; a refusal is not recorded. E.g. max 2 with {0, 500}:
    // take(999) is false, take(1000) is true and leaves {500, 1000}.
    while (!m_times.isEmpty() && nowMs - m_times.head() >= 1000)
        m_times.dequeue();
    if (m_times.size() >= m_max)
        return false;
    m_times.enqueue(nowMs);
    return true;
}
