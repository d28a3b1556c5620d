#pragma once

class QApplication;

namespace orvat {

// Runs the app: one main window hosting the engine, which then loads the
// application module from the executable's directory. Returns the exit code.
int runApplication(QApplication &app);

// Closing a page or overlay resumes whoever waits for it on a later turn of
// the loop; call this once the window is gone, so that no wait is left
// suspended after the last turn.
void settleAfterWindowClosed();

} // namespace orvat
