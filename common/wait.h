// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waits the given time while the event loop keeps serving timers, sockets and the window.
// The caller guards its own re-entry. False when the wait was cut short because the application is
// quitting (it leaves every event loop, and any wait begun after that returns at once): a caller
// that waits in a loop must stop then, or it spins at full speed and keeps the program alive.
bool waitProcessingEvents(int milliseconds);
