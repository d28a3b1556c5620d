/*
 * Supplies the shared ground for the notification settings tests: reply builders for the service's
 * JSON and a world that joins a test engine, a loopback server, a virtual clock and a provider
 * container. A test scripts replies on the server, reads or listens to providers through the
 * container, then checks the state and the requests the server recorded. The container is built
 * last, from overrides that point at the other three members. Session changes go through the real
 * session store, so providers that depend on it react as they do in the app.
 */
#pragma once

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace orvat::test {

inline const QString kPreferences = QStringLiteral("/api/v1/me/notification-preferences");
inline const QString kPushPreferences = QStringLiteral("/api/v1/me/push-preferences");

inline QString preferencePath(const QString &key)
{
    return kPreferences + QLatin1Char('/') + key;
}

// One switch as the service sends it. The version is what a later write returns in its If-Match
// header.
inline nlohmann::json preferenceEntry(const char *key, bool enabled, qint64 version,
                                      bool available = true)
{
    return {{"key", key}, {"enabled", enabled}, {"version", version}, {"available", available}};
}

// The list the service answers: the five switches (comment as given, the
// rest on) and the like switch.
inline nlohmann::json preferenceList(bool commentEnabled = false, qint64 commentVersion = 1,
                                     bool likeEnabled = true, qint64 likeVersion = 1)
{
    return {{"preferences",
             nlohmann::json::array({
                 preferenceEntry("interaction_comment", commentEnabled, commentVersion),
                 preferenceEntry("interaction_new_follower", true, 1),
                 preferenceEntry("community_update", true, 1),
                 preferenceEntry("moderation_result", true, 1),
                 preferenceEntry("activity_reminder", true, 1),
                 preferenceEntry("interaction_like", likeEnabled, likeVersion),
             })}};
}

// The business code in the envelope and the HTTP status are set apart, as in 40904 with 409 for a
// conflict; the data is null.
inline FakeReply businessFailure(qint64 code, int status, const char *message)
{
    return FakeReply::envelope(nullptr, code, QString::fromUtf8(message), status);
}

// The app's providers signed in as 42 against a loopback service on a
// virtual clock, with the device preferences of the test engine.
class NotificationSettingsWorld
{
public:
    explicit NotificationSettingsWorld(std::vector<Override> extra = {},
                                       std::optional<QString> userId = QStringLiteral("42"))
    {
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        };
        // Without a user id the initial tokens are not overridden, and the world starts signed
        // out.
        if (userId)
            overrides.push_back(initialAuthTokensProvider.overrideWithValue(
                std::optional<AuthTokenSnapshot>(AuthTokenSnapshot{
                    QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("entry_home"),
                    *userId})));
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    // The body runs before any member is destroyed, so the server is told to hold its requests
    // while the container still exists.
    ~NotificationSettingsWorld() { server.holdEverything(); }

    SessionStore &store() { return container->read(sessionStoreProvider.notifier()); }
    void signOut() { store().clear(); }
    // Uses tokens other than the starting ones, so the new session differs by more than the user
    // id.
    void signIn(const QString &userId)
    {
        store().setSession(QStringLiteral("t2"), QStringLiteral("r2"),
                           QStringLiteral("entry_home"), userId);
    }

    // The order of these members matters. The server takes the clock when it is built, and the
    // container uses the engine, the clock and the server. Destruction runs the other way, so the
    // container goes first.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::unique_ptr<ProviderContainer> container;
};

} // namespace orvat::test
