// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How much longer the window may take for what a test times, in the sanitizer build (which runs
// three to four times slower, beside other builds on a shared machine) than in a normal one.
#ifdef PELMORA_TESTS_SANITIZED
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif
