// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/conversions.h"

class ReceiveView;

// A receive area for a byte stream: each chunk shown as GB18030 text (a character split between
// chunks shown whole; a zero byte hides the rest of its chunk) or as hex pairs, in a bounded view.
// Text that follows a hex dump starts a line of its own.
class StreamDisplay
{
public:
    // view: a stream view, owned by its area.
    explicit StreamDisplay(ReceiveView *view)
        : m_view(view)
    {
    }

    ReceiveView *view() const { return m_view; }

    void show(const QByteArray &chunk, bool hex);
    // Text that is not part of the stream (the echo of a send), in order with it.
    void showText(const QString &text);
    // A new connection is a new stream: a character cut off by the last one is not completed.
    void restart() { m_decoder.reset(); }

private:
    ReceiveView *m_view;
    Gb18030StreamDecoder m_decoder;
    bool m_afterHex = false;
};
