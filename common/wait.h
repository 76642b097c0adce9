#pragma once

// Waits the given time while the event loop keeps serving timers, sockets and the window.
// The caller guards its own re-entry.
void waitProcessingEvents(int milliseconds);
