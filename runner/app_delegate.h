#pragma once

class QApplication;

namespace orvat {

// Runs the app: one main window hosting the engine, which then loads the
// application module from the executable's directory. Returns the exit code.
int runApplication(QApplication &app);

} // namespace orvat
