// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/foreigntext.h"

#include <QLabel>
#include <QTextDocument>

namespace ForeignText {

void prepareLabel(QLabel *label)
{
    // The label shows plain text even when the text looks like markup.
    label->setTextFormat(Qt::PlainText);
}

QString toolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Escapes the text into rich text; WhiteSpacePre keeps its spaces and line breaks.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace ForeignText
