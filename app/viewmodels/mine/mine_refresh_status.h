#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <optional>

namespace orvat {

// What the mine page shows about a visible refresh.
struct MineRefreshStatus
{
    bool isRefreshing = false;
    std::optional<QString> message; // the failure notice to show

    friend bool operator==(const MineRefreshStatus &, const MineRefreshStatus &) = default;
};

// Starts idle for every session key.
class MineRefreshStatusController : public Notifier<MineRefreshStatus>
{
public:
    void start();
    void succeed();
    // Not refreshing, with "刷新失败，当前展示上次内容".
    void fail();
    // Not refreshing; the message stays.
    void finish();

protected:
    MineRefreshStatus build() override;
};

inline const NotifierProvider<MineRefreshStatusController> mineRefreshStatusProvider;

} // namespace orvat
