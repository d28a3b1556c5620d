#include "app/api/companion/companion_request_gate.h"
#include "tests/app/api/client/network_test_support.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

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

CompanionRequestGate gateFor(Session &s)
{
    CompanionGateSources sources;
    sources.sessionIdentity = [&s] { return std::make_pair(s.generation, s.userId.trimmed()); };
    sources.isAuthenticated = [&s] { return s.authenticated; };
    sources.terminationBarrierRaised = [&s] { return s.barrier; };
    sources.companionStatus = [&s] { return readStatus(&s); };
    return makeCompanionRequestGate(std::move(sources));
}

bool passes(CompanionRequestGate &gate, const char *method = "POST",
            const char *path = "/companion/bookings")
{
    try {
        runTask(gate(QString::fromLatin1(path), method));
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
    EXPECT_TRUE(passes(gate, "GET", "/companion/bookings"));
    s.status.salesEnabled = true;

    s.duringStatusRead = [&s] { ++s.generation; };
    EXPECT_FALSE(passes(gate)) << "the session changed while the status was read";
    s.duringStatusRead = [&s] { s.userId = QStringLiteral(" 42 "); };
    EXPECT_TRUE(passes(gate)) << "the identity is the trimmed id";
    s.duringStatusRead = nullptr;

    s.statusFails = true;
    const auto failure =
        failureOf<ApiException>(gate(QStringLiteral("/companion/bookings"), "POST"));
    EXPECT_EQ(failure.type(), ApiExceptionType::connection)
        << "the status failure is the request's";
}
