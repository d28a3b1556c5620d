/*
 * Tests fetchOrderedGroupMembers, which reads a group role by role and presents the result as one
 * paged list: owner, administrators, then members. The fixture's server filters by role and pages
 * by offset, and `read` starts a call with the fixture's repository and `active` flag. The cursor
 * handed back joins the place in the role order with the server's cursor for that role, and the
 * next call continues from it. Cursors that do not fit, pages that do not advance and a scope that
 * has ended must fail with an OrderedGroupMembersError.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/chat_group/ordered_group_members.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kMembers = QStringLiteral("/api/v1/chat-groups/3/members");
constexpr int kServerPage = 50;

Json memberJson(qint64 userId, const QString &role)
{
    return {{"user_id", userId}, {"role", role.toStdString()}, {"nickname", "m"}};
}

// A group of one owner (1), two administrators (2, 3) and 120 members
// (101..220), served 50 a page with the offset as cursor.
class OrderedGroupMembersTest : public ImRestTest
{
protected:
    std::shared_ptr<ChatGroupRepository> repository = std::make_shared<NetworkChatGroupRepository>(
        client, std::make_shared<NetworkImageUploadRepository>(*client));
    QHash<QString, QList<Json>> byRole;
    // Read through the callback that `read` passes on; setting it to false plays a screen that has
    // closed.
    bool active = true;

    void SetUp() override
    {
        byRole["owner"] = {memberJson(1, "owner")};
        byRole["admin"] = {memberJson(2, "admin"), memberJson(3, "admin")};
        for (int i = 0; i < 120; ++i)
            byRole["member"].append(memberJson(101 + i, "member"));
        // Looks up byRole when a request arrives, so a test may still change the group after
        // SetUp.
        server.on("GET", kMembers, [this](const RecordedRequest &r) {
            const QList<Json> all = byRole.value(r.query.queryItemValue("role"));
            // A first page has no cursor, and toInt() on the empty string gives 0.
            const int offset = r.query.queryItemValue("cursor").toInt();
            Json items = Json::array();
            for (int i = offset; i < std::min<int>(offset + kServerPage, all.size()); ++i)
                items.push_back(all.at(i));
            // With 120 members, the offsets 0 and 50 leave more to read. At 100 the sum is 150, so
            // the last page holds 20 members and a null cursor.
            const bool more = offset + kServerPage < all.size();
            return FakeReply::envelope(
                {{"items", items},
                 {"next_cursor", more ? Json(std::to_string(offset + kServerPage)) : Json()},
                 {"has_more", more}});
        });
    }

    // The callback captures the fixture, so the task has to end before the test does. The padded
    // keyword shows that it is trimmed.
    QCoro::Task<CursorPage<ChatGroupMember>> read(std::optional<QString> cursor,
                                                  std::optional<QString> role = {})
    {
        return fetchOrderedGroupMembers(
            repository, 3, [this] { return active; }, std::move(cursor), QStringLiteral(" 林 "),
            std::move(role));
    }

    // One "role@cursor" entry per request, in order of arrival; nothing after the "@" means a
    // first page.
    QStringList roleRequests() const
    {
        QStringList asked;
        for (const RecordedRequest &r : server.requests()) {
            asked.append(r.query.queryItemValue("role") + QLatin1Char('@') +
                         r.query.queryItemValue("cursor"));
        }
        return asked;
    }

    static std::optional<QString> failureOf(QCoro::Task<CursorPage<ChatGroupMember>> task)
    {
        const auto error = thrownBy<OrderedGroupMembersError>(std::move(task));
        return error ? std::optional<QString>(QString::fromUtf8(error->what())) : std::nullopt;
    }
};

TEST_F(OrderedGroupMembersTest, PagesOwnerAdministratorsAndMembersWithOneCursor)
{
    const CursorPage<ChatGroupMember> first = runTask(read(std::nullopt));
    // 1 owner, 2 administrators and 50 members. A role that has no more is followed at once by the
    // next, and the page ends at the first role with more to read.
    ASSERT_EQ(first.items.size(), 53);
    EXPECT_EQ(first.items.at(0).userId, 1);
    EXPECT_EQ(first.items.at(1).role, "admin");
    EXPECT_EQ(first.items.at(3).userId, 101);
    EXPECT_TRUE(first.hasMore);
    // Index 2 is the member role, counted from 0 for the owner, and "50" is the server's own
    // cursor within it.
    EXPECT_EQ(first.nextCursor, QStringLiteral("[2,\"50\"]"));
    EXPECT_EQ(roleRequests(), (QStringList{"owner@", "admin@", "member@"}));
    for (const RecordedRequest &r : server.requests()) {
        EXPECT_EQ(r.query.queryItemValue("keyword", QUrl::FullyDecoded), QStringLiteral("林"));
        EXPECT_EQ(r.query.queryItemValue("status"), "active");
    }

    const CursorPage<ChatGroupMember> second = runTask(read(first.nextCursor));
    ASSERT_EQ(second.items.size(), 50);
    EXPECT_EQ(second.items.first().userId, 151);
    EXPECT_EQ(second.nextCursor, QStringLiteral("[2,\"100\"]"));

    const CursorPage<ChatGroupMember> last = runTask(read(second.nextCursor));
    ASSERT_EQ(last.items.size(), 20);
    EXPECT_EQ(last.items.last().userId, 220);
    EXPECT_FALSE(last.hasMore);
    EXPECT_FALSE(last.nextCursor.has_value());
    // Skips the three requests of the first page. Later pages go straight to the members and do
    // not ask for the owner or administrators again.
    EXPECT_EQ(roleRequests().mid(3), (QStringList{"member@50", "member@100"}));
}

TEST_F(OrderedGroupMembersTest, ANamedRoleIsTheWholeOrder)
{
    const CursorPage<ChatGroupMember> admins = runTask(read(std::nullopt, QStringLiteral("admin")));
    EXPECT_EQ(admins.items.size(), 2);
    EXPECT_FALSE(admins.hasMore);
    EXPECT_EQ(roleRequests(), (QStringList{"admin@"}));
    // With one role named, the order has a single entry, so index 1 lies outside it.
    EXPECT_EQ(failureOf(read(QStringLiteral("[1,null]"), QStringLiteral("admin"))),
              QStringLiteral("Invalid role cursor"));
}

TEST_F(OrderedGroupMembersTest, DropsMembersOfAnotherRoleThanTheOneBeingRead)
{
    // The server now lists user 2 under the owner role as well, though marked as an administrator.
    // Without the filter the list would begin 1, 2, 2, 3.
    byRole["owner"].append(memberJson(2, "admin"));
    const CursorPage<ChatGroupMember> page = runTask(read(std::nullopt));
    QList<qint64> leading;
    for (int i = 0; i < 4; ++i)
        leading.append(page.items.at(i).userId);
    EXPECT_EQ(leading, (QList<qint64>{1, 2, 3, 101}));
}

TEST_F(OrderedGroupMembersTest, RefusesCursorsItDidNotMakeWithoutARequest)
{
    struct Case
    {
        QString cursor;
        QString error;
    };
    const QString role = QStringLiteral("Invalid role cursor");
    const QString member = QStringLiteral("Invalid member cursor");
    // Valid places are the whole numbers 0 to 2, followed by a string or null. The last case has a
    // valid place but a number as the server's cursor, hence the other error.
    const std::vector<Case> cases = {
        {QStringLiteral("[5,null]"), role},     {QStringLiteral("[3,\"1\"]"), role},
        {QStringLiteral("[-1,null]"), role},    {QStringLiteral("[1.5,null]"), role},
        {QStringLiteral("[\"1\",null]"), role}, {QStringLiteral("[1]"), role},
        {QStringLiteral("not json"), role},     {QStringLiteral("{}"), role},
        {QStringLiteral("[1,7]"), member},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursor.toStdString());
        EXPECT_EQ(failureOf(read(c.cursor)), c.error);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(OrderedGroupMembersTest, AMemberPageThatDoesNotMoveOnFails)
{
    // These pages claim to have more but give the cursor that was just used, a blank one or none.
    // Following "50" from "50" would read the same page for ever.
    for (const Json &next : {Json("50"), Json(" "), Json()}) {
        SCOPED_TRACE(next.dump());
        // A queued reply goes before the handler from SetUp, which would have answered this cursor
        // properly.
        server.enqueue("GET", kMembers,
                       FakeReply::envelope({{"items", Json::array({memberJson(101, "member")})},
                                            {"next_cursor", next},
                                            {"has_more", true}}));
        EXPECT_EQ(failureOf(read(QStringLiteral("[2,\"50\"]"))),
                  QStringLiteral("Invalid member cursor"));
    }
}

TEST_F(OrderedGroupMembersTest, AsksNothingMoreOnceTheScreenIsGone)
{
    active = false;
    EXPECT_EQ(failureOf(read(std::nullopt)), QStringLiteral("Member read scope ended"));
    EXPECT_TRUE(server.requests().isEmpty());

    active = true;
    // The owner page has no more, so the read would go on to the administrators. The single
    // request counted below shows that the flag is checked again after a reply.
    server.on("GET", kMembers, [this](const RecordedRequest &) {
        active = false; // the screen closes while the first page is on its way
        return FakeReply::envelope(
            {{"items", Json::array({memberJson(1, "owner")})}, {"has_more", false}});
    });
    EXPECT_EQ(failureOf(read(std::nullopt)), QStringLiteral("Member read scope ended"));
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
