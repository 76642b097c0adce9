// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <vector>

class QIODevice;
class QwtPlot;
class ScopeChannel;

// The files the smart-car tab saves. Each writer works on values and a QIODevice; the tab only asks
// for the path and shows progress.
namespace CarExport {

// A CSV field: quoted (with doubled quotes) when it holds a comma, a quote or a line break.
QByteArray csvField(const QString &text);

// The oscilloscope history as CSV, UTF-8: "sample," and the captions, then one line per sample index
// held, ascending: the index and each channel's value as scope::formatSample writes it, an empty
// field where a channel holds no value at that index. With nanIsGap a NaN is no value either (the gap
// of a text line); otherwise it is written as the "nan" a binary frame carried.
// With a sample rate (samples per second of each channel) the first column is "seconds", the time
// of the sample from index 0.
//
// The lines cover what the channels held when the writer was made; values that arrive later are not
// written. The writer is driven a slice at a time, so the caller can keep its window answering and
// the memory it takes does not grow with the history. It never owns the device.
class ScopeCsvWriter
{
public:
    enum class Step {
        More,        // call write() again
        Done,        // everything is written
        WriteFailed, // the device refused bytes
        DataLost,    // values not yet written were cleared or dropped by the history's bound
    };

    ScopeCsvWriter(std::vector<const ScopeChannel *> channels, const QStringList &captions, int type,
                   QIODevice *out, double sampleRate = 0, bool nanIsGap = false);

    // Writes the header (on the first call) and up to maxLines lines.
    Step write(qint64 maxLines);

    qint64 lines() const { return m_end - m_begin; }
    qint64 linesWritten() const { return m_next - m_begin; }

private:
    struct Column
    {
        const ScopeChannel *channel;
        quint64 generation;
        qint64 first; // the indices held at the start, [first, end)
        qint64 end;
    };

    bool stillHeld() const;
    bool flush();

    std::vector<Column> m_columns;
    QByteArray m_header;
    int m_type;
    double m_rate; // 0: the first column counts samples
    bool m_nanIsGap;
    QIODevice *m_out;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    qint64 m_next = 0;
    bool m_headerWritten = false;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

// The last line of each CCD as CSV: "pixel,CCD1,..." then per pixel its index and the raw values.
// lines holds count lines of pixels bytes, one after the other.
bool writeCcdCsv(QIODevice *out, const uchar *lines, int count, int pixels);

// An image as PNG, pixel for pixel.
bool writePng(QIODevice *out, const QImage &image);

enum class PlotFormat { Png, Svg, Pdf };
// The format a file name asks for by its extension (any case); false for any other extension.
bool plotFormatFor(const QString &fileName, PlotFormat *format);
// The plot as it stands, at its size on screen, drawn by Qwt's renderer (not grabbed from the screen).
bool writePlot(QIODevice *out, QwtPlot *plot, PlotFormat format);

} // namespace CarExport
