// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/receiveview.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextEdit>

// One entry per event: the paragraphs a network page's message area shows now, line breaks inside
// them as "\n".
inline QStringList shownParagraphs(QTextEdit *area)
{
    QStringList out;
    for (QTextBlock b = area->document()->begin(); b.isValid(); b = b.next()) {
        QString t = b.text();
        t.replace(QChar::LineSeparator, QLatin1Char('\n'));
        if (!(out.isEmpty() && t.isEmpty()))
            out << t;
    }
    return out;
}

// The same once text that the area holds back under a flood (it comes in with the next paced
// insertion) is in: what each event has put into the area so far.
inline QStringList paragraphs(QTextEdit *area)
{
    area->findChild<ReceiveView *>()->flush();
    return shownParagraphs(area);
}

inline QString lastParagraph(QTextEdit *area)
{
    const QStringList p = paragraphs(area);
    return p.isEmpty() ? QString() : p.last();
}
