// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/streamdisplay.h"

#include "common/receiveview.h"

void StreamDisplay::show(const QByteArray &chunk, bool hex)
{
    if (!hex) {
        // Glued to the hex pairs, the first words would read as part of the dump.
        if (m_afterHex)
            m_view->appendLine(m_decoder.decode(chunk));
        else
            m_view->appendText(m_decoder.decode(chunk));
        m_afterHex = false;
        return;
    }
    m_decoder.reset();
    m_afterHex = true;
    // Three characters per byte: bytes that would be trimmed at once are not rendered at all.
    const int keepBytes = m_view->maxChars() / 3;
    if (chunk.size() > keepBytes)
        m_view->appendText(bytes_to_hex_text(chunk.right(keepBytes)), true);
    else
        m_view->appendText(bytes_to_hex_text(chunk));
}

void StreamDisplay::showText(const QString &text)
{
    m_view->appendText(text);
}
