// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;
class QWidget;

// Ctrl+Return (or Ctrl+Enter) in a send box presses its send button, as if clicked: a button that
// is off (no port, no connection) sends nothing. Plain Return keeps breaking the line.
void sendOnCtrlReturn(QWidget *box, QAbstractButton *send);
