// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/deviceprotocol.h"
#include "tools/gps/nmeadecoder.h"
#include "tools/gps/nmeaframer.h"

#include <QByteArray>
#include <QList>

#include <variant>

// What one sentence on the GPS link comes to: what a receiver says, or what a device asks for.
using GpsEvent = std::variant<GpsFact, DeviceRequest>;

// The GPS link's bytes, read: the framer cuts them into sentences, a receiver's go to the decoder
// and a device's to its protocol, and what they make comes out in the order the sentences came.
// A file announced by "QRFLE" is taken raw (zero bytes, "$" and "*" included) across as many chunks
// as it needs, then framing goes on behind it; only a file that stalls (abortFile()) can make two
// ways of cutting the same bytes end differently.
class GpsReader
{
public:
    QList<GpsEvent> feed(const QByteArray &chunk) { return feed(chunk.constData(), chunk.size()); }
    QList<GpsEvent> feed(const char *data, qsizetype size);

    // Forgets the unfinished sentence (the TCP source started or stopped, its client left). A file
    // still being collected is given up: a FileAborted request, unless it was refused.
    QList<GpsEvent> clear();
    // The tab's stall time-out (DeviceProtocol::kFileStallMs): drops the partial file and reads
    // whatever comes next as sentences again.
    QList<GpsEvent> abortFile();

    qsizetype buffered() const { return m_framer.buffered(); }
    bool collectingFile() const { return m_device.collectingFile(); }
    qint64 fileReceived() const { return m_device.fileReceived(); }

    const NmeaDecoder &decoder() const { return m_decoder; }
    NmeaDecoder &decoder() { return m_decoder; }
    const DeviceProtocol &device() const { return m_device; }

    // Names of the sentences acted on: the device's, then the receiver's.
    static QList<QByteArray> sentenceNames();

private:
    void read(const char *body, qsizetype size, QList<GpsEvent> &out);
    void decode(const QString &text, bool request, QList<GpsEvent> &out);

    NmeaFramer m_framer;
    NmeaDecoder m_decoder;
    DeviceProtocol m_device;
    QList<GpsFact> m_facts; // reused between sentences
    QList<DeviceRequest> m_requests;
};
