/*
 * Covers finding a group by its code and the two per-group switches, discovery by code and read
 * receipts, over the fixture's fake server. Both switches follow the same pattern: the caller
 * passes the group version it last saw, the request carries it as a precondition, and the answer
 * is the group's new detail or a business error if that version is stale.
 */
#include "app/api/chat_group/network_group_discovery_repository.h"
#include "app/api/chat_group/network_group_read_receipt_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kSearch = QStringLiteral("/api/v1/chat-groups/search");

class GroupDiscoveryTest : public ImRestTest
{
protected:
    NetworkGroupDiscoveryRepository discovery{client};
    NetworkGroupReadReceiptRepository readReceipts{client};
};

TEST_F(GroupDiscoveryTest, SearchAnswersTheFirstItemOrNothing)
{
    const Json first = {{"id", 21}, {"name", "读书会"}, {"group_code", "800021"}};
    const Json second = {{"id", 22}, {"name", "跑步群"}};
    struct Case
    {
        const char *name;
        Json data;
        std::optional<qint64> found;
    };
    // In the last two rows items is missing or is a single object. Both count as nothing found and
    // not as a decoding error, even though that object would be a valid group inside a list.
    const std::vector<Case> cases = {
        {"two items", {{"items", Json::array({first, second})}}, 21},
        {"empty items", {{"items", Json::array()}}, std::nullopt},
        {"items missing", Json::object(), std::nullopt},
        {"items no list", {{"items", first}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("GET", kSearch, FakeReply::envelope(c.data));
        const std::optional<ChatGroupSummary> group =
            runTask(discovery.search(QStringLiteral("800021")));
        EXPECT_EQ(group.has_value(), c.found.has_value());
        // A mismatch in presence is already reported above; this guard only keeps an empty
        // optional from being dereferenced.
        if (group && c.found) {
            EXPECT_EQ(group->id, *c.found);
        }
    }
    // One request per case, so the empty results were read from a reply and not decided
    // beforehand.
    ASSERT_EQ(server.requests().size(), int(cases.size()));
    EXPECT_EQ(server.requests().at(0).query.queryItemValue("group_code"), "800021");
}

TEST_F(GroupDiscoveryTest, TheSwitchesPutTheirFlagWithTheQuotedGroupVersion)
{
    const Json detail = {{"id", 21}, {"version", 8}, {"status", "active"}};
    server.on("PUT", QStringLiteral("/api/v1/chat-groups/21/discovery"),
              FakeReply::envelope(detail));
    server.on("PUT", QStringLiteral("/api/v1/chat-groups/21/read-receipts"),
              FakeReply::envelope(detail));

    // The argument is version 7 and the result is 8: what comes back is decoded from the reply,
    // not echoed from the call.
    EXPECT_EQ(runTask(discovery.update(21, false, 7)).version, 8);
    EXPECT_EQ(runTask(readReceipts.update(21, true, 7)).version, 8);

    ASSERT_EQ(server.requests().size(), 2);
    const RecordedRequest &search = server.requests().at(0);
    // If-Match takes an entity tag, so the quotes are part of the value: version 7 is sent as
    // three characters.
    EXPECT_EQ(search.header("if-match"), QByteArray("\"7\""));
    EXPECT_EQ(search.jsonBody(), Json({{"search_by_code_enabled", false}}));
    const RecordedRequest &receipts = server.requests().at(1);
    EXPECT_EQ(receipts.header("if-match"), QByteArray("\"7\""));
    EXPECT_EQ(receipts.jsonBody(), Json({{"read_receipts_enabled", true}}));
}

TEST_F(GroupDiscoveryTest, AStaleVersionIsTheServicesBusinessError)
{
    server.on("PUT", QStringLiteral("/api/v1/chat-groups/21/read-receipts"),
              FakeReply::envelope(nullptr, 40904, QStringLiteral("群资料已更新"), 409));
    const auto failure = thrownBy<ApiException>(readReceipts.update(21, false, 3));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), ApiExceptionType::business);
    // The service's own code is kept, which lets a caller tell a stale version from other business
    // errors.
    EXPECT_EQ(failure->code(), 40904);
}

} // namespace
