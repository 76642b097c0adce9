// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/gpsreader.h"

#include "common/conversions.h"

namespace {

// Each item is moved into an event, and the list is then emptied, so the member lists can be
// filled again by the next sentence.
template <typename T> void appendAll(QList<GpsEvent> &out, QList<T> &items)
{
    for (T &item : items)
        out << GpsEvent(std::move(item));
    items.clear();
}

} // namespace

QList<GpsEvent> GpsReader::feed(const char *data, qsizetype size)
{
    QList<GpsEvent> out;
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        // While a file is being collected, bytes go to it raw, at most fileBytesLeft(). For
        // example, with 10 bytes left in a chunk of 25, 10 go to the file and the loop frames the
        // other 15. A QRFLE sentence read further down makes the following bytes of the same chunk
        // the file's.
        if (m_device.collectingFile()) {
            const qint64 n = qMin<qint64>(m_device.fileBytesLeft(), end - p);
            m_device.takeFileBytes(p, n, m_requests);
            appendAll(out, m_requests);
            p += n;
            continue;
        }
        const NmeaFramer::Body body = m_framer.next(p, end);
        if (body.size > 0)
            read(body.data, body.size, out);
    }
    return out;
}

QList<GpsEvent> GpsReader::abortFile()
{
    QList<GpsEvent> out;
    QList<DeviceRequest> aborted = m_device.abortFile();
    appendAll(out, aborted);
    return out;
}

// The unfinished sentence is forgotten first; the file being collected is then dropped, and its
// FileAborted event (if any) is returned.
QList<GpsEvent> GpsReader::clear()
{
    m_framer.clear();
    return abortFile();
}

QList<QByteArray> GpsReader::sentenceNames()
{
    return DeviceProtocol::sentenceNames() + NmeaDecoder::sentenceNames();
}

void GpsReader::read(const char *body, qsizetype size, QList<GpsEvent> &out)
{
    // One pass finds the first comma and whether the body is all ASCII. It stops at the first byte
    // of 0x80 or more, so nameLength is only used in the ASCII branch.
    qsizetype nameLength = -1;
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = uchar(body[i]);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (c == ',' && nameLength < 0)
            nameLength = i;
    }
    if (ascii) {
        // GB18030 leaves ASCII as it is: the name can be matched on the bytes, and only a sentence
        // that is acted on needs to be turned into text.
        if (nameLength < 0)
            nameLength = size;
        const bool request = DeviceProtocol::handles(body, nameLength);
        if (request || NmeaDecoder::handles(body, nameLength))
            decode(QString::fromLatin1(body, int(size)), request, out);
        return;
    }
    // A body that is not all ASCII is turned into text whole before its name can be checked,
    // because the name is found only after decoding.
    const QString text = bytes_to_text(QByteArray::fromRawData(body, int(size)));
    const int comma = text.indexOf(QLatin1Char(','));
    const QStringRef name = text.leftRef(comma < 0 ? text.size() : comma);
    // A name with anything but ASCII in it is none of ours.
    for (const QChar c : name)
        if (c.unicode() >= 0x80)
            return;
    const QByteArray latin = name.toLatin1();
    const bool request = DeviceProtocol::handles(latin.constData(), latin.size());
    if (request || NmeaDecoder::handles(latin.constData(), latin.size()))
        decode(text, request, out);
}

void GpsReader::decode(const QString &text, bool request, QList<GpsEvent> &out)
{
    const NmeaFields fields(text);
    // A name the device protocol takes goes to it, even if the decoder would also take it.
    if (request) {
        m_device.handle(fields, m_requests);
        appendAll(out, m_requests);
    } else {
        m_decoder.decode(fields, m_facts);
        appendAll(out, m_facts);
    }
}
