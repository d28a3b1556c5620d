#pragma once

#include "app/models/notification/push_preference.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// What a push preference write sends. The minutes are required for
// `scheduled` only; the four optional switches go only when given.
struct PushPreferenceUpdate
{
    PushQuietMode quietMode = PushQuietMode::disabled;
    std::optional<int> quietStartMinute;
    std::optional<int> quietEndMinute;
    bool groupMessageNotificationsEnabled = true;
    std::optional<bool> announcementActivityPushEnabled;
    std::optional<bool> accountSecurityPushEnabled;
    std::optional<bool> friendRequestNotificationsEnabled;
    std::optional<bool> groupAffairsNotificationsEnabled;
    qint64 expectedVersion = 0;

    // In the service's order; the minutes as "HH:MM" text. ArgumentError
    // when `scheduled` lacks a minute.
    nlohmann::ordered_json body() const;

    friend bool operator==(const PushPreferenceUpdate &, const PushPreferenceUpdate &) = default;
};

class PushPreferenceRepository
{
public:
    virtual ~PushPreferenceRepository() = default;
    // GET "/me/push-preferences"; fails with ApiException.
    virtual QCoro::Task<PushPreference> fetch(std::optional<CancellationToken> cancelToken) = 0;
    QCoro::Task<PushPreference> fetch() { return fetch(std::nullopt); }
    // PUT "/me/push-preferences" under If-Match "\"<expectedVersion>\"".
    virtual QCoro::Task<PushPreference> update(PushPreferenceUpdate update,
                                               std::optional<CancellationToken> cancelToken) = 0;
};

// Fresh for every session identity.
std::shared_ptr<PushPreferenceRepository> makePushPreferenceRepository(Ref &ref);
inline const Provider<std::shared_ptr<PushPreferenceRepository>>
    pushPreferenceRepositoryProvider(makePushPreferenceRepository);

} // namespace orvat
