// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window is laid out in device-independent pixels and scaled by the screen's own factor: 2 on
// a 4K screen, and 1.25 or 1.5 as the system says (not rounded to 1 or 2, which left text too large
// for its room at 125 %), with icons drawn at the screen's resolution. Qt reads these once, when the
// application object is made: call this before it, in every program that shows the window.
namespace HighDpi {
void enable();
} // namespace HighDpi
