#pragma once

namespace orvat {

class ProviderWatcher;

// Starts the app-wide services by watching them, in the order they must
// exist from the first frame; they live as long as the watcher. The one list
// of them: a subsystem that lands joins it at its place with one line.
void watchAppWideServices(ProviderWatcher &watcher);

} // namespace orvat
