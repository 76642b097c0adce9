// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/carexport.h"

#include <QFileInfo>
#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qwt_plot.h>
#include <qwt_plot_renderer.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "tools/car/scopehistory.h"
#include "tools/car/scopesamples.h"

namespace CarExport {

namespace {

// Lines are gathered here and handed to the device in pieces of about this size: large enough that
// the device's per-call cost vanishes, small enough that memory stays flat whatever the history.
constexpr size_t kFlushAt = 256 * 1024;
// Longest line: an index and eight values with their commas.
constexpr size_t kMaxLine = 24 + 8 * (scope::kMaxSampleChars + 1) + 1;

bool writeAll(QIODevice *out, const char *data, qint64 size)
{
    // True only when the device takes every byte in this single call; a partial write counts as
    // failure.
    return out->write(data, size) == size;
}

} // namespace

QByteArray csvField(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // Example: a"b,c becomes "a""b,c" with its inner quote doubled; text without these characters
    // is written unchanged.
    if (utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r'))
        utf8 = '"' + utf8.replace('"', "\"\"") + '"';
    return utf8;
}

ScopeCsvWriter::ScopeCsvWriter(std::vector<const ScopeChannel *> channels, const QStringList &captions,
                               int type, QIODevice *out, double sampleRate, bool nanIsGap)
    : m_type(type)
    , m_rate(sampleRate > 0 ? sampleRate : 0)
    , m_nanIsGap(nanIsGap)
    , m_out(out)
{
    m_header = m_rate > 0 ? "seconds" : "sample";
    bool any = false;
    // Every channel gets a column, but only channels holding at least one value widen the index
    // range. When none does, begin and end stay 0, and write() returns Done after the header.
    for (size_t i = 0; i < channels.size(); ++i) {
        const ScopeChannel *c = channels[i];
        // The generation and the held range are recorded now, which is what limits the file to the
        // values present at construction.
        m_columns.push_back(Column{c, c->generation(), c->firstIndex(), c->count()});
        m_header += ',' + csvField(captions.value(int(i)));
        if (c->count() > c->firstIndex()) {
            m_begin = any ? qMin(m_begin, c->firstIndex()) : c->firstIndex();
            m_end = any ? qMax(m_end, c->count()) : c->count();
            any = true;
        }
    }
    m_header += '\n';
    m_next = m_begin;
    // The buffer's spare kMaxLine bytes let one more line be formatted after m_used reaches just
    // under kFlushAt without running past the end.
    m_buffer.resize(kFlushAt + kMaxLine);
}

bool ScopeCsvWriter::stillHeld() const
{
    for (const Column &c : m_columns) {
        // A changed generation means the channel was cleared since construction.
        if (c.channel->generation() != c.generation)
            return false;
        // The bound drops from the oldest end: what is left to write must not be behind it.
        if (m_next < c.end && c.channel->firstIndex() > qMax(m_next, c.first))
            return false;
    }
    return true;
}

bool ScopeCsvWriter::flush()
{
    const bool ok = writeAll(m_out, m_buffer.data(), qint64(m_used));
    // The buffer is emptied even when the device refuses the bytes.
    m_used = 0;
    return ok;
}

ScopeCsvWriter::Step ScopeCsvWriter::write(qint64 maxLines)
{
    // The header goes out unbuffered and only once, before the first check of the data.
    if (!m_headerWritten) {
        if (!writeAll(m_out, m_header.constData(), m_header.size()))
            return Step::WriteFailed;
        m_headerWritten = true;
    }
    // The check runs once per call, so values dropped during a call are caught by the next one.
    if (!stillHeld())
        return Step::DataLost;
    // A negative maxLines writes no lines, and the slice never runs past the recorded end.
    const qint64 stop = qMin(m_end, m_next + qMax<qint64>(0, maxLines));
    char *const base = m_buffer.data();
    for (; m_next < stop; ++m_next) {
        char *p = base + m_used;
        if (m_rate > 0)
            p = std::to_chars(p, p + 24, double(m_next) / m_rate).ptr;
        else
            p = std::to_chars(p, p + 24, m_next).ptr;
        // The comma comes before the range test, so a channel without a value at this index still
        // leaves an empty field and the columns stay aligned.
        for (const Column &c : m_columns) {
            *p++ = ',';
            if (m_next < c.first || m_next >= c.end)
                continue;
            const double value = c.channel->value(m_next);
            if (!m_nanIsGap || !std::isnan(value))
                p = scope::formatSample(p, value, m_type);
        }
        *p++ = '\n';
        m_used = size_t(p - base);
        if (m_used >= kFlushAt && !flush())
            return Step::WriteFailed;
    }
    // Each call hands everything it formatted to the device before returning, so nothing waits in
    // the buffer between slices.
    if (m_used > 0 && !flush())
        return Step::WriteFailed;
    return m_next >= m_end ? Step::Done : Step::More;
}

bool writeCcdCsv(QIODevice *out, const uchar *lines, int count, int pixels)
{
    QByteArray text = "pixel";
    for (int i = 1; i <= count; ++i)
        text += ",CCD" + QByteArray::number(i);
    text += '\n';
    // The estimate allows 6 bytes for each pixel index and 4 per value, a comma and up to three
    // digits.
    text.reserve(text.size() + pixels * (6 + 4 * count));
    // The input is laid out CCD after CCD, but the output is transposed, with one row per pixel
    // and one column per CCD.
    for (int k = 0; k < pixels; ++k) {
        text += QByteArray::number(k);
        for (int i = 0; i < count; ++i)
            text += ',' + QByteArray::number(lines[size_t(i) * size_t(pixels) + size_t(k)]);
        text += '\n';
    }
    return writeAll(out, text.constData(), text.size());
}

bool writePng(QIODevice *out, const QImage &image)
{
    return !image.isNull() && image.save(out, "PNG");
}

bool plotFormatFor(const QString &fileName, PlotFormat *format)
{
    // Only the text after the last dot counts: plot.tar.PDF is a PDF.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        *format = PlotFormat::Png;
    else if (suffix == QLatin1String("svg"))
        *format = PlotFormat::Svg;
    else if (suffix == QLatin1String("pdf"))
        *format = PlotFormat::Pdf;
    else
        return false;
    return true;
}

bool writePlot(QIODevice *out, QwtPlot *plot, PlotFormat format)
{
    const QSize size = plot->size();
    // An empty plot size returns false before anything reaches the device.
    if (size.isEmpty())
        return false;
    QwtPlotRenderer renderer;
    switch (format) {
    case PlotFormat::Png: {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's contents are undefined, so it is filled with the plot's background colour
        // before the renderer draws.
        image.fill(plot->palette().color(plot->backgroundRole()));
        renderer.renderTo(plot, image);
        return image.save(out, "PNG");
    }
    case PlotFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(out);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(plot->title().text());
        renderer.renderTo(plot, svg);
        return true;
    }
    case PlotFormat::Pdf: {
        // One page exactly the plot's size, at the screen's 96 dots per inch.
        constexpr int dpi = 96;
        QPdfWriter pdf(out);
        pdf.setResolution(dpi);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Pixels are converted to points at 72 per 96: an 800 x 600 plot gives a page of 600 x 450
        // points.
        pdf.setPageSize(
            QPageSize(QSizeF(size) * 72.0 / dpi, QPageSize::Point, QString(), QPageSize::ExactMatch));
        renderer.renderTo(plot, pdf);
        return true;
    }
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

} // namespace CarExport
