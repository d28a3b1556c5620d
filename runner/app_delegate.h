#pragma once

class QApplication;

namespace orvat {

// Runs the app: one main window hosting the engine, which then loads the
// application module from the executable's directory. A share link as the
// one argument opens in the window already running on this profile when
// there is one (this start then ends with 0), else in this one. Returns the
// exit code.
int runApplication(QApplication &app);

} // namespace orvat
