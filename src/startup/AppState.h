#pragma once

// The program-wide "please end" request: a failed connect or a refused logon asks for it, and
// the main window skips its set-up when it sees it.
namespace AppState {
void terminate();
bool terminated();
void reset(); // for tests
} // namespace AppState

#include <QString>

// The operating system's country code (the locale's country calling code, "44" when it cannot be
// told), read by the main window at creation; windows use it to label addresses.
extern QString LocaleIC;
