/*
 * Wires a NetworkClient to a loopback FakeRestServer, taking tokens from a FakeSession and time
 * from one shared VirtualClock, so derived tests can script replies and move time by hand.
 */
#pragma once

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/core/errors/format_exception.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvat::test {

// A REST client signed in as user 42 against a loopback server on a virtual clock.
class ImRestTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    // buildHttp() runs during construction and reads clock, server and session, so these must stay
    // declared above client; members initialise in declaration order.
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(buildHttp(), nullptr);

    std::shared_ptr<HttpClient> buildHttp()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
};

} // namespace orvat::test
