/*
 * Checks the membership appearance calls against a fake server: loading the snapshot, submitting a
 * command, reading an operation back and fetching the public projection of a user. Each test
 * queues a reply, runs one repository task and then looks at the decoded value or at the request
 * the server recorded. Replies that cannot be decoded must surface as ApiException with the type
 * invalidResponse.
 */
#include "app/api/appearance/appearance_repository.h"
#include "app/api/appearance/membership_public_projection_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using AppearanceRepositoryTest = ImRestTest;

const QString kSnapshot = QStringLiteral("/api/v1/membership/appearance/v2");
const QString kCommands = QStringLiteral("/api/v1/membership/appearance/v2/commands");

// Builds a complete snapshot in which preferences and effective hold the same values and only the
// revision varies, so a test can spoil or recognise a snapshot by that number.
Json snapshot(qint64 revision)
{
    const Json values{
        {"frame_id", "member_frame_02"}, {"badge_visible", true}, {"theme_id", nullptr}};
    return {{"revision", revision},
            {"preferences", values},
            {"effective", values},
            {"restore_preferences", nullptr},
            {"resources", Json::array()}};
}

TEST_F(AppearanceRepositoryTest, TheSnapshotIsDecodedStrictly)
{
    NetworkAppearanceRepository repository(client);
    server.enqueue("GET", kSnapshot, FakeReply::envelope(snapshot(3)));
    EXPECT_EQ(runTask(repository.load()).revision, 3);

    // Everything but the revision is valid here, so the refusal can only come from the negative
    // number. The caller gets a readable message instead of a decoding detail.
    server.enqueue("GET", kSnapshot, FakeReply::envelope(snapshot(-1)));
    const auto refused = failureOf<ApiException>(repository.load());
    EXPECT_EQ(refused.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(refused.message(), QStringLiteral("会员数据暂时无法读取，请重试"));
}

TEST_F(AppearanceRepositoryTest, ACommandGoesOutAsItsJsonAndAFailurePassesThrough)
{
    NetworkAppearanceRepository repository(client);
    const AppearanceCommand command{
        QStringLiteral("op-1"),
        3,
        QStringLiteral("save_appearance"),
        {QStringLiteral("frame_id")},
        AppearanceValues{QStringLiteral("member_frame_03"), true, std::nullopt}};
    // The result in the reply has revision 4 while the command was made with 3, so reading 4 below
    // shows that the value came from the server.
    server.enqueue("POST", kCommands,
                   FakeReply::envelope({{"operation_id", "op-1"},
                                        {"kind", "save_appearance"},
                                        {"state", "succeeded"},
                                        {"result", snapshot(4)},
                                        {"error_symbol", nullptr}}));
    EXPECT_EQ(runTask(repository.submit(command)).result->revision, 4);
    const auto requests = server.requestsTo("POST", kCommands);
    ASSERT_EQ(requests.size(), 1);
    // Compared byte for byte, so the repository may neither add, drop nor reorder a field of the
    // command. It sends no idempotency-key header either.
    EXPECT_EQ(requests[0].body, toJsonBytes(command.toJson()));
    EXPECT_FALSE(requests[0].header("idempotency-key"));

    // A refusal in an envelope stays a business error and keeps its HTTP status, so a caller can
    // tell a 412 conflict from other failures.
    server.enqueue("POST", kCommands,
                   FakeReply::envelope(nullptr, 40904, QStringLiteral("版本冲突"), 412));
    const auto conflict = failureOf<ApiException>(repository.submit(command));
    EXPECT_EQ(conflict.type(), ApiExceptionType::business);
    EXPECT_EQ(conflict.statusCode(), 412);
}

TEST_F(AppearanceRepositoryTest, TheOperationIdIsOneEncodedPathSegment)
{
    NetworkAppearanceRepository repository(client);
    // The fake server is given the path as QUrl decodes it; the host is there only to make the
    // address complete.
    const QString route =
        QUrl(QStringLiteral("http://h/api/v1/membership/operations/v2/a%2Fb%3Fc"), QUrl::StrictMode)
            .path();
    server.on("GET", route,
              FakeReply::envelope({{"operation_id", "a/b?c"}, {"state", "not_found"}}));
    EXPECT_EQ(runTask(repository.readOperation(QStringLiteral("a/b?c"))).state,
              QStringLiteral("not_found"));
    ASSERT_EQ(server.requests().size(), 1);
    // The raw path is what proves the encoding. Left as they are, the slash in a/b?c would start
    // another segment and the question mark would start the query.
    EXPECT_EQ(server.requests()[0].rawPath, "/api/v1/membership/operations/v2/a%2Fb%3Fc");
}

TEST_F(AppearanceRepositoryTest, AProjectionIsReadPerUserAndAnIdBelowOneIsRefused)
{
    NetworkMembershipPublicProjectionRepository repository(client);
    server.enqueue("GET", QStringLiteral("/api/v1/users/9/membership-appearance/v2"),
                   FakeReply::envelope({{"frame_id", "member_frame_01"},
                                        {"theme_id", "member_theme_02"},
                                        {"badge_visible", true},
                                        {"evaluated_at", "2026-05-01T08:00:00Z"},
                                        {"valid_until", "2026-05-01T08:00:20Z"}}));
    const MembershipPublicProjection read = runTask(repository.fetch(9));
    EXPECT_EQ(read.frameId, QStringLiteral("member_frame_01"));
    // The lifetime is the distance between the two times in the reply, 08:00:00 to 08:00:20, and
    // does not depend on the clock of the machine.
    EXPECT_EQ(read.lifetime, std::chrono::seconds(20));

    for (qint64 id : {0, -3})
        EXPECT_THROW(runTask(repository.fetch(id)), std::invalid_argument) << id;
    // Still the one request from the fetch above: the ids 0 and -3 were refused before anything
    // was sent.
    EXPECT_EQ(server.requests().size(), 1);

    server.enqueue("GET", QStringLiteral("/api/v1/users/9/membership-appearance/v2"),
                   FakeReply::envelope(Json::array()));
    EXPECT_EQ(failureOf<ApiException>(repository.fetch(9)).type(),
              ApiExceptionType::invalidResponse);
}

} // namespace
