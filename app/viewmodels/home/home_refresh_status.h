#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <optional>

namespace orvat {

// What the home page shows about a visible refresh or category load.
struct HomeRefreshStatus
{
    bool isRefreshing = false;
    // The failure notice to show.
    std::optional<QString> message;
    // The content on screen still belongs to the category selected before.
    bool retainingPreviousCategory = false;

    friend bool operator==(const HomeRefreshStatus &, const HomeRefreshStatus &) = default;
};

// Starts over for every session key.
class HomeRefreshStatusController : public Notifier<HomeRefreshStatus>
{
public:
    void start();
    // A category load while the previous category's content stays on screen.
    void startRetainingPreviousCategory();
    void succeed();
    void fail(const QString &message);
    // Ends the refresh; the message stays, the previous category is let go.
    void finish();

protected:
    HomeRefreshStatus build() override;
};

inline const NotifierProvider<HomeRefreshStatusController> homeRefreshStatusProvider;

} // namespace orvat
