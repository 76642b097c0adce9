// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// What the window asks of every tool page, and all it knows of one. A tool registers its settings
// with the store it is built with, and may take part in the window's one-second tick: the tick
// runs only while some tool needs it, so a tool whose need begins says so through wakeTick().
class ToolPage
{
public:
    virtual ~ToolPage() = default;

    // The tool's step of the one-second tick.
    virtual void tick() {}
    // Whether the tick has work here now.
    virtual bool needsTick() const { return false; }

    // How the tool reaches the window's tick; set by the window when it adds the tool.
    void setTickWaker(std::function<void()> waker) { m_waker = std::move(waker); }

protected:
    void wakeTick() const
    {
        if (m_waker)
            m_waker();
    }

private:
    std::function<void()> m_waker;
};
