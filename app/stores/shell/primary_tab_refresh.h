#pragma once

#include "framework/state/provider.h"

#include <QHash>
#include <QMap>
#include <chrono>

namespace orvat {

// Refresh revisions per primary tab (0 home, 1 discover, 2 groups, 4 mine).
// Pages watch their tab's revision and reload when it grows.
using PrimaryTabRevisions = QMap<int, qint64>;

enum class RefreshOrigin {
    Foreground, // the user asked (tapping the current tab)
    Background, // new content arrived while the tab showed an older copy
};

class PrimaryTabRefresh : public Notifier<PrimaryTabRevisions>
{
public:
    // Raises the tab's revision. The messages tab and unknown tabs are ignored;
    // a foreground request within 500 ms of the tab's previous one too.
    void requestRefresh(int tab, RefreshOrigin origin = RefreshOrigin::Foreground);
    // Whether `revision` of `tab` came from a background request, so the page
    // reloads quietly.
    bool isBackground(int tab, qint64 revision) const;

protected:
    PrimaryTabRevisions build() override { return {}; }

private:
    QHash<int, std::chrono::nanoseconds> m_lastRequest;
    QHash<int, qint64> m_backgroundRevision;
};

inline const NotifierProvider<PrimaryTabRefresh> primaryTabRefreshProvider;

} // namespace orvat
