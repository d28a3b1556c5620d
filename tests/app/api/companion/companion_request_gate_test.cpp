/*
 * Checks which companion requests the gate lets through and which it stops before they are sent.
 * The first test calls the gate directly, with sources that read a mutable Session, so one gate
 * sees each change of sign-in, barrier, switches and identity. The second installs the gate in a
 * real app client as an admission interceptor and counts what reaches a loopback server. The
 * sources hold references to the Session, so it has to outlive the gate and any task the gate has
 * started.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/companion/companion_request_gate.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The defaults let a write pass. A test changes one field, checks the outcome and puts the field
// back, so each refusal has a single cause.
struct Session
{
    qint64 generation = 1;
    QString userId = QStringLiteral("42");
    bool authenticated = true;
    bool barrier = false;
    CompanionSwitches status{true, true, true};
    bool statusFails = false;
    int statusReads = 0;
    // Runs while the status is being read, as another part of the app would.
    std::function<void()> duringStatusRead;
};

// The hook runs before the answer is given, so a change it makes to the session falls between the
// start of the gate's check and its end. With statusFails set the exception leaves through the
// task, after the read has been counted.
QCoro::Task<CompanionSwitches> readStatus(Session *s)
{
    ++s->statusReads;
    if (s->duringStatusRead)
        s->duringStatusRead();
    if (s->statusFails)
        throw ApiException(ApiExceptionType::connection,
                           QStringLiteral("网络连接失败，请检查网络设置"));
    co_return s->status;
}

std::shared_ptr<CompanionRequestGate> gateFor(Session &s)
{
    CompanionGateSources sources;
    // The id is trimmed here, in the source, so the gate compares identities that are already
    // trimmed.
    sources.sessionIdentity = [&s] { return std::make_pair(s.generation, s.userId.trimmed()); };
    sources.isAuthenticated = [&s] { return s.authenticated; };
    sources.terminationBarrierRaised = [&s] { return s.barrier; };
    sources.companionStatus = [&s] { return readStatus(&s); };
    return std::make_shared<CompanionRequestGate>(std::move(sources));
}

QCoro::Task<RequestAction> ask(const std::shared_ptr<CompanionRequestGate> &gate, QString path,
                               QByteArray method)
{
    HttpRequest request;
    request.path = std::move(path);
    request.method = std::move(method);
    return gate->onRequest(std::move(request));
}

// A refusal must carry the gate's own message and the business type. Another ApiException also
// returns false but fails the expectations, which is why the status failure below is checked with
// failureOf instead.
bool passes(const std::shared_ptr<CompanionRequestGate> &gate, const char *method = "POST",
            const char *path = "/companion/bookings")
{
    try {
        runTask(ask(gate, QString::fromLatin1(path), method));
        return true;
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("当前服务暂不可用，请刷新后重试"));
        EXPECT_EQ(e.type(), ApiExceptionType::business);
        return false;
    }
}

} // namespace

TEST(CompanionRequestGate, RefusesUnlessTheSameSignedInSessionIsAllowed)
{
    Session s;
    auto gate = gateFor(s);
    EXPECT_TRUE(passes(gate));

    s.authenticated = false;
    EXPECT_FALSE(passes(gate));
    s.authenticated = true;

    s.barrier = true;
    EXPECT_FALSE(passes(gate));
    s.barrier = false;

    s.status.salesEnabled = false;
    EXPECT_FALSE(passes(gate));
    // Closed sales stop the POST but not a GET of the same path, so the list of bookings stays
    // readable.
    EXPECT_TRUE(passes(gate, "GET", "/companion/bookings"));
    s.status.salesEnabled = true;

    // The generation goes from 1 to 2 while the user id stays 42. A new session of the same
    // account is therefore enough to refuse the write.
    s.duringStatusRead = [&s] { ++s.generation; };
    EXPECT_FALSE(passes(gate)) << "the session changed while the status was read";
    s.duringStatusRead = [&s] { s.userId = QStringLiteral(" 42 "); };
    EXPECT_TRUE(passes(gate)) << "the identity is the trimmed id";
    s.duringStatusRead = nullptr;

    s.statusFails = true;
    const auto failure =
        failureOf<ApiException>(ask(gate, QStringLiteral("/companion/bookings"), "POST"));
    EXPECT_EQ(failure.type(), ApiExceptionType::connection)
        << "the status failure is the request's";
}

TEST(CompanionRequestGate, RefusesWithoutSendingAndLeavesTheStatusAndOtherAreasAlone)
{
    const auto asJson = [](const nlohmann::json &data) { return data; };
    auto clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession tokens{tokensOf("t", "r")};
    // Declared before the options and the client, which hold the gate, so it is destroyed after
    // them.
    Session s;
    // The token store does hold tokens. The gate goes by its own sources, so the write is refused
    // all the same.
    s.authenticated = false;
    AppClientOptions options;
    options.clock = clock;
    options.baseUrl = server.baseUrl();
    options.interceptors = {{InterceptorStage::Admission, gateFor(s)}};
    NetworkClient gated(
        HttpClientFactory::buildAppClient(QStringLiteral("d"), tokens.store(), options), nullptr);
    server.on("POST", "/api/v1/companion/bookings", FakeReply::envelope({{"id", 1}}));
    server.on("GET", "/api/v1/companion/status", FakeReply::envelope({{"enabled", true}}));
    server.on("GET", "/api/v1/me", FakeReply::envelope({}));

    const auto refused =
        failureOf<ApiException>(gated.post(QStringLiteral("/companion/bookings"), asJson));
    EXPECT_EQ(refused.type(), ApiExceptionType::business);
    EXPECT_EQ(refused.message(), QStringLiteral("当前服务暂不可用，请刷新后重试"));
    runTask(gated.get(QStringLiteral("/companion/status"), asJson));
    runTask(gated.get(QStringLiteral("/me"), asJson));
    // Three requests were made and the single read belongs to the refused POST, so being signed
    // out does not spare the gate its status read.
    EXPECT_EQ(s.statusReads, 1) << "status and other areas are never gated";
    EXPECT_EQ(server.count("POST", "/api/v1/companion/bookings"), 0);

    s.authenticated = true;
    EXPECT_EQ(runTask(gated.post(QStringLiteral("/companion/bookings"), asJson))["id"], 1);
    s.status.salesEnabled = false;
    failureOf<ApiException>(gated.post(QStringLiteral("/companion/bookings"), asJson));
    // Of the three writes only the middle one, made while signed in with sales open, reached the
    // server.
    EXPECT_EQ(server.count("POST", "/api/v1/companion/bookings"), 1);
}
