/*
 * Drives NetworkGroupMessageContextRepository against a fake REST server and checks both ends of a
 * call: the request that went out and the value or error that came back. The fixture builds the
 * repository on the client of ImRestTest; a test registers a reply on `server`, runs the returned
 * coroutine with runTask or thrownBy, then reads the recorded requests. Calls that change pins
 * carry an idempotency key and the pin version the caller last saw. A reply has to be registered
 * before the call that needs it.
 */
#include "app/api/chat_group/network_group_message_context_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kPins = QStringLiteral("/api/v1/chat-groups/5/message-pins");
const QString kResolve = QStringLiteral("/api/v1/im/user-profiles/resolve");

// The reply data shared by the pin tests. The id "p1" becomes an item with id "p1" and
// provider_message_id "m-p1", so that mixing up the two fields would show. An empty list still
// yields an `items` array, not null.
Json pinsData(qint64 version, const QStringList &ids)
{
    Json items = Json::array();
    for (const QString &id : ids)
        items.push_back(
            {{"id", id.toStdString()}, {"provider_message_id", "m-" + id.toStdString()}});
    return {{"items", items}, {"pin_version", version}};
}

class GroupMessageContextRepositoryTest : public ImRestTest
{
protected:
    NetworkGroupMessageContextRepository repository{client};

    // The ids are padded with blanks to show that they are trimmed before sending. messageRandom
    // and previewText stay unset here, so a test can send the target with and without them.
    GroupMessagePinTarget target() const
    {
        GroupMessagePinTarget t;
        t.messageKind = QStringLiteral("text");
        t.imGroupId = QStringLiteral(" @TGS#g5 ");
        t.imMessageId = QStringLiteral(" msg-1 ");
        t.messageSequence = 88;
        t.senderImUserId = QStringLiteral(" u7 ");
        // 08:30:15 at eight hours ahead of UTC is 00:30:15 UTC on the same day, the time the
        // request body must show.
        t.sentAt = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15), QTimeZone(8 * 3600));
        return t;
    }
};

TEST_F(GroupMessageContextRepositoryTest, ReadsThePinsOfAGroup)
{
    server.on("GET", kPins, FakeReply::envelope(pinsData(4, {"p1", "p2"})));
    const GroupMessagePinState state = runTask(repository.fetchPin(5));
    ASSERT_EQ(state.items.size(), 2);
    EXPECT_EQ(state.items.at(1).providerMessageId, "m-p2");
    EXPECT_EQ(state.pinVersion, 4);
}

TEST_F(GroupMessageContextRepositoryTest, PinsWithTheKeyTheQuotedVersionAndTheMessageInUtc)
{
    server.on("POST", kPins, FakeReply::envelope(pinsData(4, {"p1"})));
    GroupMessagePinTarget full = target();
    full.messageRandom = 12345;
    full.previewText = QStringLiteral("你好");

    const GroupMessagePinState state =
        runTask(repository.pinMessage(5, 3, QStringLiteral("key-1"), full));
    EXPECT_EQ(state.pinVersion, 4);
    // Passes version 4, which the first reply returned, and a target without the two optional
    // fields.
    runTask(repository.pinMessage(5, 4, QStringLiteral("key-2"), target()));

    ASSERT_EQ(server.requests().size(), 2);
    const RecordedRequest &first = server.requests().at(0);
    EXPECT_EQ(first.header("idempotency-key"), QByteArray("key-1"));
    // If-Match takes an entity tag, so the number travels inside double quotes.
    EXPECT_EQ(first.header("if-match"), QByteArray("\"3\""));
    // Comparing the dumped text also fixes the types: 88 and "88" dump differently, so the
    // sequence and the random value must go out as numbers.
    EXPECT_EQ(first.jsonBody().dump(), Json({{"provider_group_id", "@TGS#g5"},
                                             {"provider_message_id", "msg-1"},
                                             {"provider_message_sequence", 88},
                                             {"provider_message_random", 12345},
                                             {"sender_im_user_id", "u7"},
                                             {"message_kind", "text"},
                                             {"preview_text", "你好"},
                                             {"sent_at", "2026-03-01T00:30:15.000Z"}})
                                           .dump());
    const Json second = server.requests().at(1).jsonBody();
    EXPECT_EQ(server.requests().at(1).header("if-match"), QByteArray("\"4\""));
    // An unset field is left out altogether; contains() would also be true for a member sent as
    // null.
    EXPECT_FALSE(second.contains("provider_message_random"));
    EXPECT_FALSE(second.contains("preview_text"));
}

TEST_F(GroupMessageContextRepositoryTest, UnpinsOnePinAsOneEncodedSegmentOfTheGroupsPins)
{
    struct Case
    {
        const char *name;
        QString pinId;
        QString sent;
    };
    // Whatever the id holds, it has to stay one path segment. The slash of "a/b" goes out as %2F,
    // or the path would gain a level. In "%2F" the percent sign itself becomes %25, so decoding
    // gives back the three characters and not a slash.
    const std::vector<Case> cases = {
        {"trimmed", QStringLiteral(" 17 "), QStringLiteral("17")},
        {"a slash", QStringLiteral("a/b"), QStringLiteral("a%2Fb")},
        {"climbing", QStringLiteral("../../me"), QStringLiteral("..%2F..%2Fme")},
        {"query and fragment", QStringLiteral("p?x#y"), QStringLiteral("p%3Fx%23y")},
        {"an encoded slash stays text", QStringLiteral("%2F"), QStringLiteral("%252F")},
        {"not ascii", QStringLiteral("置顶"), QStringLiteral("%E7%BD%AE%E9%A1%B6")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = kPins + QLatin1Char('/') + c.sent;
        // The reply is registered under the decoded path, where "a/b" looks like two segments.
        // Only the rawPath check below can tell an encoded slash from a real one.
        server.on("DELETE", QUrl::fromPercentEncoding(path.toLatin1()),
                  FakeReply::envelope(pinsData(9, {})));
        // Requests of earlier cases stay recorded, so the new one is counted as a difference.
        const int before = int(server.requests().size());
        const GroupMessagePinState state =
            runTask(repository.unpinMessage(5, 8, QStringLiteral("k"), c.pinId));
        EXPECT_TRUE(state.items.isEmpty());
        ASSERT_EQ(server.requests().size(), before + 1);
        const RecordedRequest &sent = server.requests().last();
        EXPECT_EQ(sent.method, "DELETE");
        EXPECT_EQ(sent.rawPath, path);
        EXPECT_EQ(sent.header("if-match"), QByteArray("\"8\""));
        EXPECT_EQ(sent.header("idempotency-key"), QByteArray("k"));
    }
}

TEST_F(GroupMessageContextRepositoryTest, RefusesAPinIdThatNamesNoPinWithoutARequest)
{
    // Trimming leaves nothing, "." or "..". Encoding cannot help with dots, which are unreserved
    // characters, and URL resolution would drop them or climb a level. An empty id would lead back
    // to the collection path, where DELETE means unpinAll.
    for (const QString &pinId :
         {QString(), QStringLiteral("  "), QStringLiteral(" . "), QStringLiteral("..")}) {
        SCOPED_TRACE(pinId.toStdString());
        EXPECT_TRUE(
            thrownBy<ArgumentError>(repository.unpinMessage(5, 1, QStringLiteral("k"), pinId))
                .has_value());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GroupMessageContextRepositoryTest, UnpinsAllWithTheKeyAndTheQuotedVersion)
{
    // Same method as for one pin, but on the collection path itself.
    server.on("DELETE", kPins, FakeReply::envelope(pinsData(12, {})));
    const GroupMessagePinState state = runTask(repository.unpinAll(5, 11, QStringLiteral("k-all")));
    EXPECT_EQ(state.pinVersion, 12);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).header("if-match"), QByteArray("\"11\""));
    EXPECT_EQ(server.requests().at(0).header("idempotency-key"), QByteArray("k-all"));
}

TEST_F(GroupMessageContextRepositoryTest, AStaleVersionIsTheServicesErrorUnchanged)
{
    // 412 is the HTTP status for a failed If-Match, 41201 the service's own code. They are
    // separate values, and both must reach the caller.
    server.on("DELETE", kPins,
              FakeReply::envelope(nullptr, 41201, QStringLiteral("置顶状态已更新"), 412));
    const auto failure = thrownBy<ApiException>(repository.unpinAll(5, 1, QStringLiteral("k")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), ApiExceptionType::business);
    EXPECT_EQ(failure->code(), 41201);
    EXPECT_EQ(failure->statusCode(), 412);
}

TEST_F(GroupMessageContextRepositoryTest, ResolvesTheCleanedIdsAndSendsNothingForOnlyBlanks)
{
    server.on(
        "POST", kResolve,
        FakeReply::envelope(
            {{"profiles",
              Json::array({{{"im_user_id", "u1"}, {"display_name", "阿青"}, {"role", "admin"}}})},
             {"unresolved_im_user_ids", Json::array({"u2"})}}));
    // Five ids go in and two come out: " u1" repeats "u1" once trimmed, "u2 " becomes "u2", and
    // the two blank ones are dropped.
    const GroupMessageProfilesResolution resolution = runTask(
        repository.resolveUserProfiles(9, QStringLiteral(" @TGS#g9 "),
                                       {QStringLiteral("u1"), QStringLiteral(" u1"), QString(),
                                        QStringLiteral("u2 "), QStringLiteral("  ")}));
    ASSERT_EQ(resolution.profiles.size(), 1);
    EXPECT_EQ(resolution.profiles.first().role, GroupMessageRole::admin);
    EXPECT_EQ(resolution.unresolvedImUserIds, QSet<QString>{"u2"});
    ASSERT_EQ(server.requests().size(), 1);
    // The group id is passed as the number 9 but sent as a string.
    EXPECT_EQ(server.requests().at(0).jsonBody().dump(),
              Json({{"chat_group_id", "9"},
                    {"provider_group_id", "@TGS#g9"},
                    {"im_user_ids", Json::array({"u1", "u2"})}})
                  .dump());

    // With no id left after cleaning, the result is the empty resolution and the request count
    // stays at one.
    const GroupMessageProfilesResolution none = runTask(repository.resolveUserProfiles(
        9, QStringLiteral("@TGS#g9"), {QStringLiteral(" "), QString()}));
    EXPECT_EQ(none, GroupMessageProfilesResolution::empty());
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
