// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-answer matcher with any rules over any stream. It must not crash, must keep no more of a
// stream than its bound, and must not let a regular expression hold a read up: a rule either
// matches a piece within its budget or is refused. Text and hex rules must fire the same whether
// the stream comes whole or in pieces (empty reads included), each of their matches once.
//
// Input: a byte for the number of rules (up to 4), then per rule a flags byte (enabled, once, and
// the kind: text, hex or regular expression), its pattern's length and characters, its reply's
// length and characters (drawn from an alphabet of escapes, hex digits and regex operators); a byte
// for the number of piece sizes, the piece sizes (two bytes each) at the very end of the input, and
// the stream in between (bytes from 0xF8 up expand to runs of up to 8 KiB).
#include "fuzzsupport.h"

#include "common/autoanswer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

QString field(InputReader &in, int maxLength)
{
    static const char kAlphabet[] = "aAb0 1\\rnxt:/()[]*+?|.^$\\d\\w{2,}hex:FF 0a";
    const int n = in.byte() % (maxLength + 1);
    QString out;
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(kAlphabet[in.byte() % (sizeof kAlphabet - 1)]);
    return out;
}

QByteArray makeStream(InputReader &in)
{
    QByteArray out;
    while (in.remaining() > 0) {
        const uint8_t b = in.byte();
        if (b >= 0xF8)
            out.append(int(b - 0xF8 + 1) * 1024, "ab0\r\n:x"[in.byte() % 7]);
        else
            out.append(char(b));
    }
    return out;
}

QList<int> fire(AnswerMatcher &m, const QByteArray &stream, const std::vector<int> &pieces, int maxCarry)
{
    QList<int> fired;
    int at = 0;
    for (size_t i = 0; at < stream.size() || i == 0; ++i) {
        const int n = std::min(pieces[i % pieces.size()], int(stream.size()) - at);
        QElapsedTimer clock;
        clock.start();
        const AnswerMatcher::Outcome out = m.feed(stream.mid(at, n));
        // A piece of kPieceBytes per rule, each within the budget, plus the sanitizers' toll.
        FUZZ_CHECK(clock.elapsed() <
                   40 * AnswerMatcher::kRegexBudgetMs * (1 + n / AnswerMatcher::kPieceBytes));
        for (const AnswerMatcher::Firing &f : out.firings)
            fired << f.rule;
        FUZZ_CHECK(m.carried() <= maxCarry);
        at += n;
    }
    return fired;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputReader in(data, size);
    QVector<AnswerRule> rules;
    const int ruleCount = in.byte() % 5;
    bool regex = false;
    int longest = 0;
    for (int i = 0; i < ruleCount; ++i) {
        const uint8_t flags = in.byte();
        AnswerRule r;
        r.enabled = flags & 1;
        r.once = flags & 2;
        r.pattern = field(in, 24);
        switch ((flags >> 2) % 3) {
        case 1:
            r.pattern.prepend(QStringLiteral("hex:"));
            break;
        case 2:
            r.pattern = QLatin1Char('/') + r.pattern + QLatin1Char('/');
            regex = true;
            break;
        default:
            break;
        }
        r.reply = field(in, 16);
        longest = std::max(longest, int(AnswerField::pattern(r.pattern).bytes.size()));
        rules << r;
    }
    const int pieceCount = in.byte() % 16;
    size_t got = 0;
    const uint8_t *sizes = in.takeBack(size_t(pieceCount) * 2, &got);
    std::vector<int> pieces;
    for (size_t i = 0; i + 1 < got; i += 2)
        pieces.push_back((sizes[i] | sizes[i + 1] << 8) % 9000);
    if (std::all_of(pieces.begin(), pieces.end(), [](int n) { return n == 0; }))
        pieces.push_back(1);
    const QByteArray stream = makeStream(in);
    const int maxCarry = std::max(longest - 1, regex ? AnswerMatcher::kRegexCarry : 0);

    AnswerMatcher whole;
    whole.setRules(rules);
    const QList<int> firedWhole = fire(whole, stream, {int(stream.size()) + 1}, maxCarry);
    AnswerMatcher cut;
    cut.setRules(rules);
    const QList<int> firedCut = fire(cut, stream, pieces, maxCarry);
    if (!regex)
        FUZZ_CHECK(firedWhole == firedCut);
    // The bytes of one match fire its rule once: no rule fires more often than its pattern fits.
    for (int i = 0; i < rules.size(); ++i) {
        const QByteArray p = AnswerField::pattern(rules[i].pattern).bytes;
        if (p.isEmpty() || AnswerField::pattern(rules[i].pattern).isRegex)
            continue;
        FUZZ_CHECK(firedWhole.count(i) <= stream.size() / p.size());
        FUZZ_CHECK(firedWhole.count(i) <= stream.count(p));
        if (rules[i].once)
            FUZZ_CHECK(firedWhole.count(i) <= 1);
    }
    return 0;
}
