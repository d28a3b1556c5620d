#pragma once

#include "app/pages/companion/provider/companion_claim_progress_page.h"
#include "app/pages/companion/provider/companion_provider_page.h"
#include "app/pages/companion/provider/companion_request_page.h"
#include "framework/json/json.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <memory>

namespace orvat::test {

// What the loopback service answers the service person's pages.
struct ProviderWorld
{
    Json profile = {{"status", "approved"},     {"version", 4},
                    {"display_name", "小周"},   {"introduction", "上海本地人，熟悉排队策略。"},
                    {"accepting_orders", true}, {"qualification_mode", "permanent"}};
    Json dashboard = {
        {"counts", {{"pending_confirmation", 1}, {"upcoming", 2}, {"in_service", 0}}}};
    // The open requests and the own orders, each one page.
    Json available = Json::array();
    Json own = Json::array();
    Json request = companionBookingJson(
        {{"id", "r1"}, {"viewer_role", "provider"}, {"allowed_actions", {"claim"}}});
    Json progress = companionBookingJson({{"id", "r1"},
                                          {"viewer_role", "provider"},
                                          {"status", "CANDIDATE_HELD"},
                                          {"hold_expires_at", "2026-12-16T08:00:00Z"},
                                          {"allowed_actions", {"withdraw_claim"}}});
};

// The service person's pages in the app's window, with labels for the
// places they lead to.
class ProviderScreen : public RoutedPageScreen
{
public:
    explicit ProviderScreen(const QString &location,
                            const std::function<void(ProviderWorld &)> &prepare = {},
                            QSize size = QSize(420, 760));

    CompanionProviderPage *workbench() const { return page<CompanionProviderPage>(); }
    CompanionRequestPage *requestPage() const { return page<CompanionRequestPage>(); }
    CompanionClaimProgressPage *progressPage() const { return page<CompanionClaimProgressPage>(); }

    // The queries of the reads of `path`, in order, each with its items in key
    // order ("-" for none).
    QStringList listReads(const QString &path) const;
    // A visible button or label with exactly `text`.
    QAbstractButton *buttonWithText(const QString &text);
    bool showsText(const QString &text);
    // The action of the open alert dialog with `label`.
    QAbstractButton *dialogAction(const QString &label);
    QStringList dialogTexts();

    std::shared_ptr<ProviderWorld> world;
};

} // namespace orvat::test
