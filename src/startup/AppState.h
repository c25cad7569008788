#pragma once

// The program-wide "please end" request: a failed connect or a refused logon asks for it, and
// the main window skips its set-up when it sees it.
namespace AppState {
void terminate();
bool terminated();
void reset(); // for tests
} // namespace AppState
