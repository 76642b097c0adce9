// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/gpsdstream.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace {

bool isVersionGreeting(const QByteArray &line)
{
    // The line is trimmed first, so the newline that ends it does not count; a line that is not
    // JSON, or JSON that is not an object, is not the greeting and the server is then read as a
    // plain NMEA source.
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
    return doc.isObject() &&
           doc.object().value(QLatin1String("class")).toString() == QLatin1String("VERSION");
}

} // namespace

void GpsdStream::reset()
{
    m_state = State::Start;
    m_greeting.clear();
    m_lineStart = true;
    m_inJson = false;
}

GpsdStream::Result GpsdStream::feed(const QByteArray &chunk)
{
    Result r;
    const char *p = chunk.constData();
    const char *const end = p + chunk.size();
    // The first byte of the connection decides the reading: only a "{" can begin gpsd's greeting.
    // An empty chunk leaves the state at Start, so the next chunk decides.
    if (m_state == State::Start && p < end)
        m_state = *p == '{' ? State::Greeting : State::Plain;
    if (m_state == State::Greeting) {
        const auto *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        // Up to and including the newline, or the whole chunk while the first line has not ended.
        const qsizetype take = nl ? nl + 1 - p : end - p;
        // For example, 4000 bytes held and 200 more give 4200, past 4096: the held bytes go out
        // first. p is not moved, so the Plain branch below passes this whole chunk on after them.
        if (m_greeting.size() + take > kMaxGreetingBytes) {
            // Too long for gpsd's greeting: whatever it is, it is the server's data.
            m_state = State::Plain;
            r.nmea = m_greeting;
            m_greeting.clear();
        } else {
            m_greeting.append(p, int(take));
            p += take;
            if (!nl)
                return r;
            if (isVersionGreeting(m_greeting)) {
                m_state = State::Gpsd;
                r.askWatch = true;
            } else {
                m_state = State::Plain;
                r.nmea = m_greeting;
            }
            m_greeting.clear();
        }
    }
    // p now stands past the greeting's newline, so the rest of this chunk is read in the state
    // just chosen.
    if (m_state == State::Plain)
        r.nmea.append(p, int(end - p));
    else if (m_state == State::Gpsd)
        skipJson(p, end, r.nmea);
    return r;
}

void GpsdStream::skipJson(const char *p, const char *end, QByteArray &out)
{
    while (p < end) {
        if (m_lineStart) {
            // Whether a line is JSON is decided by its first byte and kept in m_inJson. A JSON
            // line split over chunks therefore stays skipped, and its newline is dropped with it.
            m_inJson = *p == '{';
            m_lineStart = false;
        }
        const auto *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *const stop = nl ? nl + 1 : end;
        if (!m_inJson)
            out.append(p, int(stop - p));
        p = stop;
        if (nl)
            m_lineStart = true;
    }
}
