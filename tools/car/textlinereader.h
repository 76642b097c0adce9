// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

// Reads oscilloscope samples from lines of text, as boards print them with printf: one line, one
// sample of up to eight channels.
//
// The stream is cut at LF; a CR right before it is dropped. Within a line, values are separated by
// any run of commas, semicolons, spaces, tabs or CRs, and read as doubles in the C locale whatever
// the program's locale ("nan", "inf", "-inf", a leading "+" and exponents included). A value may be
// named, "speed:12" or "speed=12", or "speed: 12" (the name token right before its value); the
// first eight names in order of appearance become the captions of channels 1..8, and from then on a
// named value goes to its name's channel in whichever line and position it comes. An unnamed value
// goes to the channel of its position among the line's values (a named one takes a position too);
// when two values of a line land on one channel, the later one wins. Values past the eighth
// position, and those of a ninth or later name, are dropped. Channels a line gives no value are
// gaps (NaN) in its sample.
//
// Tokens that are not numbers ("ok", "12V", a name of a value that is not a number) are ignored and
// take no position. A line with no number at all is skipped and counted; so is a line longer than
// kMaxLineLength bytes (without its CR LF), which is dropped as soon as it grows past the bound, so
// the reader never holds more than kMaxLineLength + 1 bytes between calls. Empty lines, or lines of
// separators only, are neither samples nor counted.
class TextLineReader
{
public:
    static constexpr int kChannels = 8;
    static constexpr qsizetype kMaxLineLength = 4096;
    using Sample = std::array<double, kChannels>;

    TextLineReader();

    // Reads a chunk of the stream, cut anywhere, and appends the sample of every line it completes.
    void feed(const char *data, qsizetype size, std::vector<Sample> &samples);
    void feed(const QByteArray &chunk, std::vector<Sample> &samples)
    {
        feed(chunk.constData(), chunk.size(), samples);
    }

    // Forgets the line still arriving, the names and the counts (a new stream).
    void clear();

    // Lines skipped since the last clear: no number, or too long.
    qint64 skippedLines() const { return m_skipped; }
    // Captions of channels 1..names().size(), in order of appearance.
    const QStringList &names() const { return m_names; }
    // True once after names() has changed (a new name came, or a clear took them away).
    bool takeNamesChanged()
    {
        const bool changed = m_namesChanged;
        m_namesChanged = false;
        return changed;
    }
    // One more than the highest channel index that has been given a value since the last clear.
    int channelCount() const { return m_channelCount; }
    // Bytes of the line still arriving that are held for the next chunk (at most kMaxLineLength + 1).
    qsizetype buffered() const { return qsizetype(m_pending.size()); }

    // Reads [begin, end) as a whole number in the C locale; false when it is anything else.
    static bool parseNumber(const char *begin, const char *end, double *value);

private:
    void completeLine(const char *begin, const char *end, std::vector<Sample> &samples);
    void hold(const char *begin, const char *end);
    int channelOf(const char *name, const char *nameEnd);

    std::string m_pending;   // the start of a line whose LF has not come yet
    bool m_dropping = false; // the line arriving is too long: its bytes go until the next LF
    qint64 m_skipped = 0;
    std::vector<std::string> m_nameBytes; // as they came, for matching
    QStringList m_names;
    bool m_namesChanged = false;
    int m_channelCount = 0;
};
