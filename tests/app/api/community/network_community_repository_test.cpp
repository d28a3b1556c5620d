/*
 * Checks the network community repository through its HTTP traffic: the requests its reads,
 * membership changes and cover updates produce, and the values or exceptions their replies turn
 * into. Tests register a reply, run the coroutine to its end and then look at the server's request
 * log. A second repository, whose client has a display cache that answers from a stored snapshot,
 * shows which reads go through that cache and which go to the network. The log grows throughout a
 * test, so table-driven tests look at its newest entry after each call.
 */
#include "app/api/community/network_community_repository.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The display cache with a stored snapshot for every view: it answers from
// storage without going to the network, and notes each load it was asked for.
class SnapshotDisplayCache final : public DisplayCacheLoader
{
public:
    struct Load
    {
        QString section;
        QString view;
    };
    QList<Load> loads;
    // Returned for each load whatever the section or view, so it has to be set before the first
    // one; left alone it is a JSON null.
    Json snapshot;

    bool isActive() const override { return true; }
    // The fetch argument is unnamed and never called, so a result from here cannot have caused a
    // request.
    QCoro::Task<nlohmann::json> load(QString, QString section, Fetch, Check check, QString view,
                                     FailureNotice, StoredCopies) override
    {
        loads.append({section, view});
        const Json stored = snapshot;
        // Runs the caller's own check on the stored data before handing it out; if it throws, the
        // task ends with that exception and delivers no value.
        check(stored);
        co_return stored;
    }
};

// One joined flag sets both is_joined and can_post, while the role stays "member" either way. The
// version is fixed at 4, so a test that needs another one changes it on the decoded summary.
Json communityJson(qint64 id, const char *name, qint64 members = 0, bool joined = false)
{
    return {{"id", id},
            {"name", name},
            {"member_count", members},
            {"version", 4},
            {"viewer", {{"is_joined", joined}, {"can_post", joined}, {"role", "member"}}}};
}

// has_more follows from the cursor: with "next-1" it is true, and with the default null it is
// false.
Json pageOf(Json items, Json next = nullptr)
{
    // Must be worked out before next is moved into the object below; a moved-from Json is null, so
    // has_more would then come out false.
    const bool more = !next.is_null();
    return {{"items", std::move(items)}, {"next_cursor", std::move(next)}, {"has_more", more}};
}

// Sorts by key and then by value, so a test does not depend on the order in which parameters were
// added. Expected lists must therefore be written in key order, for example cursor before scope.
// Percent escapes are decoded first, so plain text can be compared.
QList<std::pair<QString, QString>> sortedQuery(const RecordedRequest &request)
{
    QList<std::pair<QString, QString>> items = request.query.queryItems(QUrl::FullyDecoded);
    std::sort(items.begin(), items.end());
    return items;
}

class CommunityRepositoryTest : public ImRestTest
{
protected:
    NetworkCommunityRepository repository{client};

    // Adds the /api/v1 prefix itself, so paths passed here go without it, whereas count() and the
    // checks on a request's path need the full form.
    void answer(const QByteArray &method, const QString &path, const Json &data)
    {
        server.on(method, QStringLiteral("/api/v1") + path, FakeReply::envelope(data));
    }
    // Refers to the newest entry at the time of the call, so it must be called again after each
    // request.
    const RecordedRequest &last() { return server.requests().last(); }
};

// Drops the result so that calls with different result types fit one std::function signature. The
// task is taken by value and lives in this coroutine's frame until it has been awaited, and an
// exception from it passes through to whoever awaits this one.
template <typename T> QCoro::Task<> dropping(QCoro::Task<T> task)
{
    co_await std::move(task);
}

TEST_F(CommunityRepositoryTest, ReadsSendTheirQueryWithoutBlankCursors)
{
    using R = NetworkCommunityRepository;
    using Query = QList<std::pair<QString, QString>>;
    struct Case
    {
        const char *what;
        std::function<QCoro::Task<>(R &)> call;
        QString path;
        Query query;
    };
    // The decoded results are dropped in this test, so the replies only have to be acceptable:
    // empty pages and one community.
    answer("GET", "/communities", pageOf(Json::array()));
    answer("GET", "/me/communities", pageOf(Json::array()));
    answer("GET", "/communities/5", communityJson(5, "夜跑"));
    answer("GET", "/communities/5/posts", pageOf(Json::array()));
    const Case cases[] = {
        {"all communities",
         [](R &r) { return dropping(r.fetchCommunities(std::nullopt, std::nullopt)); },
         "/api/v1/communities",
         {}},
        {"a creator's, the key in camel case, the cursor trimmed",
         [](R &r) { return dropping(r.fetchCommunities(7, QStringLiteral(" c1 "))); },
         "/api/v1/communities",
         {{"creatorId", "7"}, {"cursor", "c1"}}},
        {"a blank cursor is not sent",
         [](R &r) { return dropping(r.fetchCommunities(std::nullopt, QStringLiteral("  "))); },
         "/api/v1/communities",
         {}},
        {"joined ones, an empty cursor not sent",
         [](R &r) { return dropping(r.fetchMyCommunities(QStringLiteral("joined"), QString())); },
         "/api/v1/me/communities",
         {{"scope", "joined"}}},
        {"created ones, further on",
         [](R &r) {
             return dropping(r.fetchMyCommunities(QStringLiteral("created"), QStringLiteral("n2")));
         },
         "/api/v1/me/communities",
         {{"cursor", "n2"}, {"scope", "created"}}},
        {"one community",
         [](R &r) { return dropping(r.fetchCommunity(5)); },
         "/api/v1/communities/5",
         {}},
        {"its posts, sorted by latest unless told",
         [](R &r) {
             // Default arguments come from the static type of the object, so this call goes
             // through the interface to use the defaults declared there. They must amount to no
             // cursor and sort=latest.
             CommunityRepository &base = r;
             return dropping(base.fetchCommunityPosts(5));
         },
         "/api/v1/communities/5/posts",
         {{"sort", "latest"}}},
        {"its hot posts further on",
         [](R &r) {
             return dropping(r.fetchCommunityPosts(5, QStringLiteral("p9"), QStringLiteral("hot")));
         },
         "/api/v1/communities/5/posts",
         {{"cursor", "p9"}, {"sort", "hot"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps the requests of earlier rows, so the count is taken first. Exactly one
        // more entry afterwards also proves that last() belongs to this row.
        const int before = int(server.requests().size());
        runTask(c.call(repository));
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(last().method, "GET");
        EXPECT_EQ(last().path, c.path);
        EXPECT_EQ(sortedQuery(last()), c.query);
    }
}

TEST_F(CommunityRepositoryTest, PagesDecodeCommunitiesAndPostsAndRefuseDataThatIsNoObject)
{
    // The string between the two communities must be dropped without failing the page, which
    // leaves the one with id 2 at index 1.
    answer("GET", "/communities",
           pageOf(Json::array({communityJson(1, "夜跑", 12), "stray", communityJson(2, "读书")}),
                  "next-1"));
    const CursorPage<CommunitySummary> communities =
        runTask(repository.fetchCommunities(std::nullopt, std::nullopt));
    ASSERT_EQ(communities.items.size(), 2);
    EXPECT_EQ(communities.items[0].name, QStringLiteral("夜跑"));
    EXPECT_EQ(communities.items[0].memberCount, 12);
    EXPECT_EQ(communities.items[1].id, 2);
    EXPECT_EQ(communities.nextCursor, QStringLiteral("next-1"));
    EXPECT_TRUE(communities.hasMore);

    // This page names its rows "list" instead of "items", leaves out the cursor and has_more, and
    // sends like_count as text. It must still decode to one post with a count of 3.
    answer("GET", "/communities/5/posts",
           {{"list", Json::array({{{"id", 31}, {"title", "第一帖"}, {"like_count", "3"}}})}});
    const CursorPage<FeedPost> posts =
        runTask(repository.fetchCommunityPosts(5, std::nullopt, QStringLiteral("latest")));
    ASSERT_EQ(posts.items.size(), 1);
    EXPECT_EQ(posts.items[0].id, 31);
    EXPECT_EQ(posts.items[0].title, QStringLiteral("第一帖"));
    EXPECT_EQ(posts.items[0].likeCount, 3);

    const struct
    {
        const char *what;
        QString path;
        std::function<QCoro::Task<>()> call;
    } malformed[] = {
        {"a community that is a list", QStringLiteral("/communities/8"),
         [this] { return dropping(repository.fetchCommunity(8)); }},
        {"a page that is text", QStringLiteral("/me/communities"),
         [this] {
             return dropping(repository.fetchMyCommunities(QStringLiteral("joined"), std::nullopt));
         }},
    };
    // Early enough although the table is already built: its lambdas start a request only when the
    // loop calls them.
    answer("GET", "/communities/8", Json::array({communityJson(8, "x")}));
    answer("GET", "/me/communities", "items");
    for (const auto &c : malformed) {
        SCOPED_TRACE(c.what);
        const std::optional<ApiException> failure = thrownBy<ApiException>(c.call());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->type(), ApiExceptionType::invalidResponse);
        // Two layers are checked: the outer exception classifies the reply as invalid, and its
        // cause holds the decoder's own message.
        const std::optional<FormatException> cause = failure->causeAs<FormatException>();
        ASSERT_TRUE(cause);
        EXPECT_EQ(cause->message(), QStringLiteral("响应 data 必须是 JSON 对象"));
    }
}

TEST_F(CommunityRepositoryTest, ACreatorsListNeitherComesFromNorGoesToTheDisplayCache)
{
    // Shared with the client, so the test can still read the recorded loads after handing the
    // cache over.
    auto cache = std::make_shared<SnapshotDisplayCache>();
    // Stored and served communities have different names, so the name in a result tells which
    // source it came from.
    cache->snapshot = pageOf(Json::array({communityJson(90, "上次的社区")}));
    // Places a second NetworkClient over the fixture's HTTP client: requests still reach the same
    // server and its log, while the fixture's own repository is not given this cache.
    NetworkCommunityRepository cached(std::make_shared<NetworkClient>(client->httpClient(), cache));
    answer("GET", "/communities", pageOf(Json::array({communityJson(1, "现在的社区")})));
    answer("GET", "/me/communities", pageOf(Json::array({communityJson(2, "现在加入的")})));

    const CursorPage<CommunitySummary> creators = runTask(cached.fetchCommunities(7, std::nullopt));
    ASSERT_EQ(creators.items.size(), 1);
    EXPECT_EQ(creators.items[0].name, QStringLiteral("现在的社区"));
    EXPECT_TRUE(cache->loads.isEmpty());
    EXPECT_EQ(server.count("GET", "/api/v1/communities"), 1);

    // The lists the discover tab shows are its stored view.
    const CursorPage<CommunitySummary> all =
        runTask(cached.fetchCommunities(std::nullopt, std::nullopt));
    const CursorPage<CommunitySummary> joined =
        runTask(cached.fetchMyCommunities(QStringLiteral("joined"), std::nullopt));
    // value(0) returns a default summary for an empty list, so a missing item shows up as a wrong
    // name and not as an access out of range.
    EXPECT_EQ(all.items.value(0).name, QStringLiteral("上次的社区"));
    EXPECT_EQ(joined.items.value(0).name, QStringLiteral("上次的社区"));
    // Exactly the two lists just read; the creator's list before them added no entry.
    ASSERT_EQ(cache->loads.size(), 2);
    for (const SnapshotDisplayCache::Load &load : cache->loads) {
        EXPECT_EQ(load.section, QStringLiteral("discover"));
        EXPECT_EQ(load.view, QStringLiteral("discover:communities"));
    }

    // Single reads and posts never name a view.
    answer("GET", "/communities/1", communityJson(1, "现在的社区"));
    answer("GET", "/communities/1/posts", pageOf(Json::array()));
    runTask(cached.fetchCommunity(1));
    runTask(cached.fetchCommunityPosts(1, std::nullopt, QStringLiteral("latest")));
    // Still the two loads from before, so neither the single community nor its posts went through
    // the cache.
    EXPECT_EQ(cache->loads.size(), 2);
}

TEST_F(CommunityRepositoryTest, MembershipMovesTheCountOnlyWhenTheFlagChangesAndNeverBelowZero)
{
    struct Case
    {
        const char *what;
        bool wasJoined;
        qint64 members;
        CommunityMembershipChange change;
        bool answered; // `joined` in the reply
        qint64 expectedMembers;
    };
    using C = CommunityMembershipChange;
    // The count moves by the difference between the old flag and the answered one. Joining from
    // false to true takes 10 to 11, true to true leaves 10, and a join answered with false leaves
    // 10 as well. Leaving at 0 would give -1 and is held at 0.
    const Case cases[] = {
        {"join", false, 10, C::join, true, 11},
        {"join when already joined", true, 10, C::join, true, 10},
        {"join the service did not take", false, 10, C::join, false, 10},
        {"leave", true, 10, C::leave, false, 9},
        {"leave at no members", true, 0, C::leave, false, 0},
        {"leave when not joined", false, 10, C::leave, false, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Filled well beyond what a membership change touches (description, creator, role,
        // management right), so the comparison at the end notices a field that gets lost.
        CommunitySummary community =
            CommunitySummary::fromJson({{"id", 12},
                                        {"name", "夜跑"},
                                        {"description", "周三晚上"},
                                        {"member_count", c.members},
                                        {"post_count", 30},
                                        {"version", 6},
                                        {"creator", {{"id", 5}, {"display_name", "阿青"}}},
                                        {"viewer",
                                         {{"is_joined", c.wasJoined},
                                          {"can_post", c.wasJoined},
                                          {"role", "owner"},
                                          {"can_manage_content", true}}}});
        const QByteArray method = c.change == C::join ? "PUT" : "DELETE";
        // The reply holds nothing but the joined flag, so the rest of the updated summary has to
        // come from the one passed in.
        server.enqueue(method, QStringLiteral("/api/v1/communities/12/membership"),
                       FakeReply::envelope({{"joined", c.answered}}));

        const CommunitySummary updated = runTask(repository.setMembership(community, c.change));

        EXPECT_EQ(last().method, method);
        EXPECT_EQ(last().path, QStringLiteral("/api/v1/communities/12/membership"));
        EXPECT_TRUE(last().body.isEmpty());
        // Starts from the input and alters just three fields. Both viewer flags follow the
        // service's answer and not the requested change: a join answered with false leaves
        // isJoined and canPost false.
        CommunitySummary expected = community;
        expected.memberCount = c.expectedMembers;
        expected.viewer.isJoined = c.answered;
        expected.viewer.canPost = c.answered;
        EXPECT_EQ(updated, expected);
    }
}

TEST_F(CommunityRepositoryTest, EveryJoinCarriesAFreshKeyAndALeaveNone)
{
    const QString path = QStringLiteral("/api/v1/communities/3/membership");
    server.on("PUT", path, FakeReply::envelope({{"joined", true}}));
    // The flag comes as the text "0" here and must read as not joined, which the last check of
    // this test relies on.
    server.on("DELETE", path, FakeReply::envelope({{"joined", "0"}}));
    const CommunitySummary community = CommunitySummary::fromJson(communityJson(3, "读书"));

    runTask(repository.setMembership(community, CommunityMembershipChange::join));
    runTask(repository.setMembership(community, CommunityMembershipChange::join));
    const CommunitySummary left =
        runTask(repository.setMembership(community, CommunityMembershipChange::leave));

    const QList<RecordedRequest> joins = server.requestsTo("PUT", path);
    ASSERT_EQ(joins.size(), 2);
    // In a version 4 UUID the third group starts with 4 and the fourth with 8, 9, a or b. The
    // anchors refuse extra characters around it, and only lower-case digits match.
    const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // A missing header becomes an empty string, which fails the pattern below with a readable
    // message.
    const QByteArray first = joins[0].header("idempotency-key").value_or(QByteArray());
    const QByteArray second = joins[1].header("idempotency-key").value_or(QByteArray());
    EXPECT_TRUE(uuidV4.match(QString::fromLatin1(first)).hasMatch()) << first.toStdString();
    EXPECT_TRUE(uuidV4.match(QString::fromLatin1(second)).hasMatch()) << second.toStdString();
    // Both joins name the same community, so a key derived from the community alone would be equal
    // here and fail.
    EXPECT_NE(first, second);
    EXPECT_FALSE(server.requestsTo("DELETE", path).value(0).header("idempotency-key"));
    EXPECT_FALSE(left.viewer.isJoined);
}

TEST_F(CommunityRepositoryTest, ACoverGoesTrimmedUnderTheQuotedVersionAndTheServiceAnswerIsKept)
{
    const QString path = QStringLiteral("/api/v1/communities/12");
    server.enqueue("PATCH", path,
                   FakeReply::envelope({{"id", 12},
                                        {"name", "夜跑"},
                                        {"cover_url", "https://img.example/new.png"},
                                        {"version", 8}}));
    CommunitySummary community = CommunitySummary::fromJson(communityJson(12, "夜跑"));
    // Replaces the 4 set by communityJson(), so the three versions in play stay distinct: 7 goes
    // out in If-Match and 8 comes back.
    community.version = 7;

    const CommunitySummary updated =
        runTask(repository.updateCover(community, QStringLiteral("  asset-9 \n")));

    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(last().path, path);
    // Compared as raw bytes, so this pins the compact form without spaces as well as the trimming
    // of blanks and the line break around the asset id.
    EXPECT_EQ(last().body, QByteArray(R"({"cover_asset_id":"asset-9"})"));
    // The quotes belong to the header value, since If-Match takes a quoted entity tag; a bare 7
    // would not be one.
    EXPECT_EQ(last().header("if-match"), QByteArray(R"("7")"));
    EXPECT_EQ(updated.coverUrl, QStringLiteral("https://img.example/new.png"));
    EXPECT_EQ(updated.version, 8);

    // A stale version is the service's refusal, passed on unchanged.
    server.enqueue(
        "PATCH", path,
        FakeReply::envelope(nullptr, 40904, QStringLiteral("社区信息已更新，请刷新后重试"), 412));
    const std::optional<ApiException> stale =
        thrownBy<ApiException>(repository.updateCover(community, QStringLiteral("asset-9")));
    ASSERT_TRUE(stale);
    // The service code, the HTTP status and the text each have to survive separately, so a caller
    // can recognise the conflict without parsing the message.
    EXPECT_EQ(stale->code(), 40904);
    EXPECT_EQ(stale->statusCode(), 412);
    EXPECT_EQ(stale->message(), QStringLiteral("社区信息已更新，请刷新后重试"));
}

} // namespace
