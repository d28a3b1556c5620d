// The all-members sheet's paging: roles in turn, each followed by its own
// cursor, nobody twice, a cursor that leads nowhere new, failures retried
// and a session change that closes the sheet.

#include "app/viewmodels/chat_group_settings/chat_group_all_members.h"
#include "settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Builds the body of one member page. Without a cursor argument next_cursor is sent as JSON null,
// which is how the last page of a role looks here.
nlohmann::json page(std::initializer_list<nlohmann::json> items, bool hasMore,
                    nlohmann::json cursor = nullptr)
{
    // Starting from an explicit array keeps a page without items as [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json &item : items)
        list.push_back(item);
    return {{"items", list}, {"has_more", hasMore}, {"next_cursor", std::move(cursor)}};
}

class ChatGroupAllMembersTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::unique_ptr<ChatGroupAllMembers> pager;
    int ended = 0;
    // Replies by "role cursor", one each; unknown ones answer an error.
    QHash<QString, nlohmann::json> pages;

    void SetUp() override
    {
        // The lookup key is the role, one space and the cursor, so a role's first page is keyed
        // with a trailing space ("owner ") and a later one as "admin a2".
        world.server.on("GET", SettingsWorld::kMembersPath, [this](const RecordedRequest &r) {
            const QString key = r.query.queryItemValue(QStringLiteral("role")) + QLatin1Char(' ') +
                                r.query.queryItemValue(QStringLiteral("cursor"));
            // Noted before the lookup, so a read that is answered with an error counts too.
            // Trimming turns "owner " into "owner" in the expected lists.
            reads.append(key.trimmed());
            if (!pages.contains(key))
                return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务异常"), 500);
            return FakeReply::envelope(pages.value(key));
        });
        pager = std::make_unique<ChatGroupAllMembers>(world.container(), SettingsWorld::kGroupId);
        // The connection belongs to this pager. A test that builds a new one gets no count in
        // `ended`.
        QObject::connect(pager.get(), &ChatGroupAllMembers::sessionEnded, [this] { ++ended; });
    }
    void TearDown() override { pager.reset(); }

    void more() { runTask(pager->loadMore()); }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const ChatGroupMember &m : pager->members())
            out.append(m.userId);
        return out;
    }
    QStringList reads;
};

// Five pages are expected: one for the owner, two for administrators and two for members. User 2
// comes back on the first member page and is dropped there, so the list keeps the place of the
// first sighting: 1, 2, 5, 3, 4.
TEST_F(ChatGroupAllMembersTest, RolesArePagedInTurnAndNobodyIsListedTwice)
{
    pages.insert("owner ", page({settingsMember(1, "owner")}, false));
    pages.insert("admin ", page({settingsMember(2, "admin")}, true, "a2"));
    pages.insert("admin a2", page({settingsMember(5, "admin")}, false));
    // The member read lists the administrator again, as a stale page may.
    pages.insert("member ",
                 page({settingsMember(3, "member"), settingsMember(2, "admin")}, true, "m2"));
    pages.insert("member m2", page({settingsMember(4, "member")}, false));

    int steps = 0;
    // The cap of ten steps ends the loop even if hasMore() stays true; five are needed.
    while (pager->hasMore() && steps < 10) {
        more();
        ++steps;
    }
    EXPECT_EQ(reads, (QStringList{"owner", "admin", "admin a2", "member", "member m2"}));
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 5, 3, 4}));
    EXPECT_FALSE(pager->failed());
    more();
    EXPECT_EQ(reads.size(), 5) << "nothing is read once every role is";
}

// The second page claims more but gives an empty cursor, none, or the "o1" it was just asked with.
// Following that would read the same page again or start over, so the whole page is refused, user
// 9 included, and hasMore() stays true for a retry.
TEST_F(ChatGroupAllMembersTest, MoreWithoutANewCursorFailsThePage)
{
    struct Case
    {
        const char *name;
        nlohmann::json secondCursor;
    };
    for (const Case &c : {Case{"empty", ""}, Case{"absent", nullptr}, Case{"used again", "o1"}}) {
        SCOPED_TRACE(c.name);
        pages.clear();
        // A new pager for each case, so no members, cursor or failure carry over from the case
        // before.
        pager = std::make_unique<ChatGroupAllMembers>(world.container(), SettingsWorld::kGroupId);
        pages.insert("owner ", page({settingsMember(1, "owner")}, true, "o1"));
        pages.insert("owner o1", page({settingsMember(9, "owner")}, true, c.secondCursor));
        more();
        ASSERT_FALSE(pager->failed());
        more();
        EXPECT_TRUE(pager->failed());
        EXPECT_EQ(pager->error(), QStringLiteral("Invalid member cursor"));
        EXPECT_TRUE(pager->hasMore());
        EXPECT_EQ(ids(), (QList<qint64>{1})) << "the failed page adds nobody";
    }
}

TEST_F(ChatGroupAllMembersTest, AFailedPageIsReadAgainWithTheSameCursor)
{
    pages.insert("owner ", page({settingsMember(1, "owner")}, true, "o1"));
    more();
    // No page is stored under "owner o1" yet, so this read gets the handler's 500. The page is
    // added afterwards and the third call asks for it with the same cursor.
    more();
    EXPECT_TRUE(pager->failed());
    pages.insert("owner o1", page({settingsMember(9, "owner")}, false));
    more();
    EXPECT_FALSE(pager->failed());
    EXPECT_EQ(reads, (QStringList{"owner", "owner o1", "owner o1"}));
    EXPECT_EQ(ids(), (QList<qint64>{1, 9}));
}

TEST_F(ChatGroupAllMembersTest, ASessionChangeAroundAReadClosesTheSheet)
{
    pages.insert("owner ", page({settingsMember(1, "owner")}, false));
    // The held reply keeps the read in flight, so the sign-out falls between the request and its
    // answer.
    world.server.enqueue("GET", SettingsWorld::kMembersPath, FakeReply::held());
    TaskProbe<void> reading(pager->loadMore());
    ASSERT_TRUE(waitUntil([this] { return world.server.heldCount() == 1; }));
    world.signOut();
    world.server.release(FakeReply::envelope(page({settingsMember(1, "owner")}, false)));
    ASSERT_TRUE(waitUntil([&] { return reading.done(); }));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(pager->members().isEmpty()) << "what came back late is dropped";

    // This call reports the ended session again without sending anything: `ended` goes from 1 to 2
    // while the request count stays at 1.
    more();
    EXPECT_EQ(ended, 2) << "no read starts after the change";
    EXPECT_EQ(world.server.count("GET", SettingsWorld::kMembersPath), 1);
}

} // namespace
