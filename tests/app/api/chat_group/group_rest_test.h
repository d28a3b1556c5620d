/*
 * Base fixture for group tests that work through providers: it adds a provider container to the
 * rest fixture and replaces the session tokens, group repository, clock, preferences and API base
 * with the test's own.
 */
#pragma once

#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/media/image_upload_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

namespace orvat::test {

// Account 42 signed in at home, with the real group repository against the
// loopback service, the virtual clock and the device's preferences.
class GroupRestTest : public ImRestTest
{
protected:
    // Members are initialized before this body runs, so the container already exists; the
    // preferences are open before any test body starts.
    GroupRestTest() { runTask(preferences.open()); }

    // Declaration order matters: the preferences take the engine's messenger and the container
    // takes the preferences, so each must be constructed before the next.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    ProviderContainer container{{
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a42"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        chatGroupRepositoryProvider.overrideWithValue(std::static_pointer_cast<ChatGroupRepository>(
            std::make_shared<NetworkChatGroupRepository>(
                client, std::make_shared<NetworkImageUploadRepository>(*client)))),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        preferencesProvider.overrideWithValue(preferences),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
    }};
};

} // namespace orvat::test
