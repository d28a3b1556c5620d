#pragma once

#include <QString>

namespace orvat {

// A received file that would run something when "opened": desktop launchers,
// scripts, executables and installers, by name, by the executable bit or by
// what its content is.
bool isLauncherFile(const QString &path);

} // namespace orvat
