#pragma once

namespace tellomi {

// The game asks the app to end; the frame loop stops after the current frame and the usual way
// out runs (store flushed, exit code 0 unless a script failed).
void RequestQuit();
bool QuitRequested();
// For tests and a fresh run.
void ClearQuitRequest();

}  // namespace tellomi
