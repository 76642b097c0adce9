// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QVector>

// The look the SGR sequences of a board's log select: one of the 16 terminal colours (0-7 normal,
// 8-15 bright) or none (-1: the area's own) for the text and its background, and bold.
struct AnsiStyle
{
    qint8 foreground = -1;
    qint8 background = -1;
    bool bold = false;

    bool isPlain() const { return foreground < 0 && background < 0 && !bold; }
    bool operator==(const AnsiStyle &o) const
    {
        return foreground == o.foreground && background == o.background && bold == o.bold;
    }
    bool operator!=(const AnsiStyle &o) const { return !(*this == o); }
};

// A piece of shown text in one style.
struct StyledRun
{
    QString text;
    AnsiStyle style;
};

// How a style shows on the receive areas' black background, in GNOME Terminal's Tango palette,
// whose normal colours (blue in particular) still read well on black. A plain style is an empty
// format: the area's own white text.
QTextCharFormat charFormatOf(const AnsiStyle &style);
// The palette entry of a colour number 0-15.
QColor ansiColour(int index);

// Turns decoded text with escape sequences in it into styled runs, as a terminal would show it.
//
// - SGR sequences (ESC [ ... m) set the style: 0 or none resets, 1 bold, 22 not bold, 30-37 and
//   90-97 the text colour, 40-47 and 100-107 the background, 39 and 49 back to the area's own.
//   The other SGR codes are ignored (the 256-colour and RGB forms 38/48 with their arguments too).
// - Every other escape sequence is left out of the text: CSI with any other final byte or with a
//   private marker, OSC / DCS / SOS / PM / APC strings up to BEL or ESC \, and ESC with an
//   intermediate or a final byte.
// - The state is kept between calls: a sequence split between two reads is understood.
// - A sequence that is malformed (a control character in it) or still not finished after
//   kLongestSequence characters is shown as it is, and the text goes on after it.
class AnsiParser
{
public:
    static constexpr int kLongestSequence = 64;

    // Appends the runs of text to runs (joined to its last run when the style is the same).
    void feed(const QString &text, QVector<StyledRun> &runs);
    // What has arrived of an unfinished sequence, given up: shown as it is, in the current style.
    void takePending(QVector<StyledRun> &runs);
    // Back to plain text, with nothing pending.
    void reset();

    const AnsiStyle &style() const { return m_style; }
    bool hasPending() const { return m_state != State::Text; }

private:
    enum class State { Text, Escape, EscapeIntermediate, Csi, String, StringEscape };
    enum class Step { More, Done, Malformed };

    Step step(QChar c);
    // sequence: from its ESC to its final byte.
    void finishCsi(QStringView sequence);
    void applySgr(QStringView params);
    void emitText(QVector<StyledRun> &runs, const QString &text) const;

    State m_state = State::Text;
    bool m_csiIntermediate = false; // an intermediate byte came: no more parameter bytes
    QString m_carried;              // the start of an unfinished sequence from earlier text
    AnsiStyle m_style;
};
