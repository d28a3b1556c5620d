// The large account of `--seed-large`: its friends and groups in the world
// and its conversations in the IM service, again after every start.
#include "content/large_content_seed.h"
#include "imsdk/model/model_keys.h"
#include "social/large_seed.h"
#include "tests/standin/standin_im_device.h"
#include "tests/standin/standin_social_fixture.h"

#include <QElapsedTimer>
#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Starts the server with the large seed, anew for each test, and measures how long that takes.
class StandinLargeSeed : public StandinSocial
{
protected:
    void SetUp() override
    {
        // Has to be set before the base SetUp, which does the start being timed.
        seedLarge = true;
        QElapsedTimer timer;
        timer.start();
        StandinSocial::SetUp();
        startMillis = timer.elapsed();
    }
    qint64 startMillis = 0;
};

TEST_F(StandinLargeSeed, HoldsFiveThousandFriendsUnderEveryLetterAndHash)
{
    // Only recorded in the test report; no limit is checked.
    RecordProperty("start_ms", int(startMillis));
    std::set<QChar> initials;
    int friends = 0;
    bool lowerCase = false;
    QString cursor;
    // Ends when has_more turns false. 5000 friends at 50 a page would take 100 requests.
    for (;;) {
        const json page =
            get(standin::kLargeSeedPhone,
                "/api/v1/friends?limit=50" + (cursor.isEmpty() ? QString() : "&cursor=" + cursor))
                .data();
        for (const json &f : page["items"]) {
            ++friends;
            const QString key = QString::fromStdString(f["nickname_sort_key"].get<std::string>());
            // front() must not be called on an empty string, so an empty key stops the test here.
            ASSERT_FALSE(key.isEmpty());
            lowerCase = lowerCase || key.front().isLower();
            // Folds each key to its index letter: "a" and "A" both count as A, while a digit or a
            // letter outside ASCII counts as "#". That leaves at most 26 + 1 = 27 values.
            initials.insert(key.front().isLetter() && key.front().unicode() < 128
                                ? key.front().toUpper()
                                : QLatin1Char('#'));
        }
        if (!page["has_more"].get<bool>())
            break;
        cursor = QString::fromStdString(page["next_cursor"].get<std::string>());
    }
    EXPECT_EQ(friends, standin::kLargeSeedFriends);
    EXPECT_EQ(initials.size(), 27u); // A to Z and "#"
    // Shows that the folding to capitals above was really needed for some keys.
    EXPECT_TRUE(lowerCase);
}

TEST_F(StandinLargeSeed, GivesTheAccountAThousandConversationsAfterEveryStart)
{
    // Taken before the restart, to compare with the count after it.
    const qsizetype accounts = world().users.all().size();
    const auto check = [this] {
        // Fetches the IM service on each call, so the second check logs in to the service as it is
        // after the restart.
        StandinImDevice device(server->imService(), imIdOf(standin::kLargeSeedPhone));
        ASSERT_TRUE(device.loggedIn());
        const json list = device.conversations();
        ASSERT_EQ(list.size(), size_t(standin::kLargeSeedConversations));
        int groups = 0;
        int pinned = 0;
        int mentioned = 0;
        int unread = 0;
        int overNinetyNine = 0;
        bool pinsFirst = true;
        for (size_t i = 0; i < list.size(); ++i) {
            const json &c = list[i];
            // Comparisons add 0 or 1, which makes these sums counts.
            groups += c[imkeys::conversation::type] == 2;
            const bool isPinned = c[imkeys::conversation::isPinned].get<bool>();
            pinned += isPinned;
            // pinned already includes this entry, so the third pin must sit at index 2. A pin at
            // index 5 after only two others gives 5 == 2 and clears the flag.
            pinsFirst = pinsFirst && (!isPinned || i == size_t(pinned - 1));
            mentioned += !c[imkeys::conversation::groupAtInfoList].empty();
            const qint64 count = c[imkeys::conversation::unreadCount];
            unread += count > 0;
            overNinetyNine += count > 99;
        }
        EXPECT_EQ(groups, standin::kLargeSeedGroups);
        EXPECT_GT(pinned, 10);
        EXPECT_TRUE(pinsFirst);
        EXPECT_GT(mentioned, 30);
        EXPECT_GT(unread, 600);
        EXPECT_LT(unread, standin::kLargeSeedConversations); // some are read
        EXPECT_GT(overNinetyNine, 0);
        // Times reach from minutes to months back.
        const qint64 newest = list[size_t(pinned)][imkeys::conversation::orderKey];
        const qint64 oldest = list.back()[imkeys::conversation::orderKey];
        // The pins fill the indexes 0 to pinned - 1, so index pinned is the first entry placed by
        // time. It must be under 10 minutes old by the fixture's clock.
        EXPECT_GT(newest, clock->epochMillis() - 10 * 60 * 1000);
        // 60 days are 5,184,000,000 ms, more than a 32-bit int holds, hence the LL.
        EXPECT_LT(oldest, clock->epochMillis() - 60LL * 24 * 3600 * 1000);
    };
    check();
    restart();
    check();
    // Starting again adds no second account.
    EXPECT_EQ(world().users.all().size(), accounts);
    // Strictly more, since the large account itself comes on top of its friends.
    EXPECT_GT(accounts, standin::kLargeSeedFriends);
}

TEST_F(StandinLargeSeed, HasPinnedAndRenamedChatsAmongItsPreferences)
{
    const json c2c = get(standin::kLargeSeedPhone,
                         "/api/v1/me/conversation-preferences?conversation_type=c2c&limit=100")
                         .data()["items"];
    ASSERT_FALSE(c2c.empty());
    bool remark = false;
    bool pinned = false;
    for (const json &p : c2c) {
        // The remark is null where none is set, so only a string counts.
        remark = remark || p["conversation_remark"].is_string();
        pinned = pinned || p["pinned"].get<bool>();
    }
    EXPECT_TRUE(remark);
    EXPECT_TRUE(pinned);
}

} // namespace

namespace {

TEST_F(StandinLargeSeed,
       FollowsACreatorWhoseThousandWorksFillItsFeedOneOfThemWithFiveThousandComments)
{
    int posts = 0;
    std::set<qint64> ids;
    QString cursor;
    // 1000 posts at 50 a page take 20 pages. The bound of 30 ends the loop even if has_more stays
    // true.
    for (int page = 0; page < 30; ++page) {
        QString path = QStringLiteral("/api/v1/feeds/following?limit=50");
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + encoded(cursor);
        const json data = get(standin::kLargeSeedPhone, path).data();
        for (const json &post : data["items"]) {
            ++posts;
            ids.insert(post["id"].get<qint64>());
        }
        if (!data["has_more"].get<bool>())
            break;
        cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
    }
    EXPECT_EQ(posts, standin::kLargeFeedPosts);
    // The count alone would not notice one post shown twice and another left out; the set of ids
    // does.
    EXPECT_EQ(ids.size(), std::size_t(standin::kLargeFeedPosts)) << "no post twice";

    const qint64 thread = standin::largeThreadPostId(world());
    const json comments =
        get(standin::kLargeSeedPhone, QStringLiteral("/api/v2/posts/%1/comments").arg(thread))
            .data();
    EXPECT_EQ(comments["comment_count"], standin::kLargeThreadComments);
    // comment_count is the total for the thread, while the reply holds just its first page.
    EXPECT_EQ(comments["has_more"], true);
}

} // namespace
