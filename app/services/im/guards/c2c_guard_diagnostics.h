#pragma once

#include "framework/state/provider.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace orvat {

// What the C2C guard synchronisation reports.
enum class C2cGuardDiagnostic {
    syncSucceeded,
    syncFailed,
    cacheRebuilt,
    persistenceFailed,
    cleanupHistoryFailed,
    cleanupConversationFailed,
    cleanupCompleted,
    cleanupPaused,
};

QString c2cGuardDiagnosticName(C2cGuardDiagnostic diagnostic);

// Counters of the guard synchronisation for one session identity; every
// change is written as JSON under "im.c2c_guard".
class C2cGuardDiagnostics
{
public:
    explicit C2cGuardDiagnostics(std::function<void(const QString &)> sink);

    void record(C2cGuardDiagnostic diagnostic);
    int count(C2cGuardDiagnostic diagnostic) const;
    // A negative count counts as 0; an unchanged one is not written again.
    void updatePending(int count);

private:
    void emitRecord(const QString &event, int count) const;

    std::function<void(const QString &)> m_sink;
    QHash<int, int> m_counts;
    int m_pending = 0;
};

// Fresh, all counts at zero, for every session identity.
std::shared_ptr<C2cGuardDiagnostics> makeC2cGuardDiagnostics(Ref &ref);
inline const Provider<std::shared_ptr<C2cGuardDiagnostics>>
    c2cGuardDiagnosticsProvider(makeC2cGuardDiagnostics);

// While true the guard synchronisation holds back the local clean-up of
// ended chats. Nothing sets it yet.
inline const StateProvider<bool> c2cGuardLocalCleanupPausedProvider(false);

} // namespace orvat
