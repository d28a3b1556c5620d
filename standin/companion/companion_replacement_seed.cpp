/*
 * Adds one running order with a pending change of service person, built as a copy of an order the
 * buyer already has in service. It needs the three accounts and that model order to exist, so it
 * has to run after they are made, and otherwise does nothing. An existing replacement on any
 * booking also stops it, so a repeated run adds no second one.
 */
#include "companion_replacement_seed.h"

#include "companion_events.h"
#include "companion_market.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kHour = 60 * kMinute;

bool hasReplacements(const Json &booking)
{
    const auto it = booking.find("replacements");
    return it != booking.end() && it->is_array() && !it->empty();
}

} // namespace

void seedCompanionReplacement(World &world, qint64 now)
{
    const auto buyer = world.users.byPhone(QStringLiteral("13800000001"));
    const auto serving = world.users.byPhone(QStringLiteral("13800000005"));
    const auto taking = world.users.byPhone(QStringLiteral("13800000004"));
    if (!buyer || !serving || !taking)
        return;
    CompanionMarket market(world.db());
    std::optional<Json> model;
    // The loop goes on after finding a model, because a replacement on a later booking must still
    // stop the seeding.
    for (const Json &booking : market.bookings()) {
        if (hasReplacements(booking))
            return;
        if (!model && booking.value("status", std::string()) == "IN_SERVICE" &&
            booking.value("buyer_user_id", qint64(0)) == buyer->id)
            model = booking;
    }
    if (!model)
        return;

    Database::Transaction transaction(world.db());
    Json b = *model;
    b["id"] = market.nextId();
    b["provider_user_id"] = serving->id;
    b["provider_name"] = serving->nickname.value_or(QStringLiteral("服务人员")).toStdString();
    b["product_title"] = "迪士尼乐园半日同游";
    b["start_at"] = now - kHour;
    b["end_at"] = now + 5 * kHour;
    // Six hours: from one hour ago to five hours ahead.
    b["duration_minutes"] = 360;
    b["service_started_at"] = now - kHour;
    // Older than the model, so lists still lead with the model among running orders.
    const qint64 created = model->value("created_at", now) - kHour;
    b["created_at"] = created;
    // The copy must not carry over the model's own cases and codes, so these start empty.
    for (const char *list : {"disputes", "refunds", "changes", "cancellation_requests", "grants"})
        b[list] = Json::array();
    b["codes"] = Json::object();
    // The attempts are kept, as the order counts as paid, but they need ids of their own.
    for (Json &attempt : b["payment_attempts"])
        attempt["id"] = market.nextId();
    b["events"] = Json::array();
    for (const auto &[event, at] :
         {std::pair{CompanionEvent::Created, created},
          std::pair{CompanionEvent::CandidateAccepted, created + kHour},
          std::pair{CompanionEvent::PaymentConfirmed, created + 2 * kHour},
          std::pair{CompanionEvent::ServiceStart, now - kHour}})
        b["events"].push_back({{"type", companionEventType(event)}, {"created_at", at}});
    // One version per event, so 4 here.
    b["version"] = b["events"].size();
    b["updated_at"] = now - kHour;

    Json r = Json::object();
    r["id"] = market.nextId();
    r["version"] = 1;
    r["status"] = "pending";
    r["old_provider_name"] = b["provider_name"];
    r["new_provider_user_id"] = taking->id;
    r["new_provider_name"] = "小周";
    // The handover lies one hour ahead, and the end matches the order's own, leaving four hours to
    // the new person.
    r["start_at"] = now + kHour;
    r["end_at"] = now + 5 * kHour;
    r["buyer_accepted"] = false;
    r["provider_accepted"] = false;
    r["expires_at"] = now + 24 * 60 * kMinute;
    r["income_minor"] = 27200;
    r["rules"] = "新服务人员到场并核验交接码后接续服务；交接前原服务人员继续履约。";
    b["replacements"] = Json::array({r});
    market.save(b);
    transaction.commit();
}

} // namespace orvat::standin
