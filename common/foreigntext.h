// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;

// Text that comes from a device, a peer or a file is shown as the characters it holds. Qt guesses
// rich text from what a label's or tooltip's text looks like, so a field such as "<table>" nested a
// few thousand times froze or ended the program in the text layout, and "<img src=...>" had it read
// any local file (a FIFO blocked it for good).
namespace ForeignText {

// Sets up a label that shows such text: plain, whatever it looks like.
void prepareLabel(QLabel *label);

// A tooltip that shows text as it is. A tooltip has no text format of its own: Qt decides from the
// text, so it is handed rich text that holds the text escaped. Empty stays empty (no tooltip).
QString toolTip(const QString &text);

} // namespace ForeignText
