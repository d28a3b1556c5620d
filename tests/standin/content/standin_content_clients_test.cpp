// The content world read and written through the app's own clients (the feed,
// community and creator repositories on the app's NetworkClient), signed in
// as 13800000001: what a screen would get from the stand-in.
#include "app/api/client/http_client_factory.h"
#include "app/api/community/network_community_repository.h"
#include "app/api/creator/network_creator_repository.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/api/post/network_feed_repository.h"
#include "content/content_seed.h"
#include "social/social_seed.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

#include <functional>
#include <set>

using namespace orvat;
using namespace orvat::test;

namespace {

// One page of a post's root comments, noting the post's comment count.
QCoro::Task<CursorPage<CommentItem>> rootsCounting(FeedRepository *feeds, qint64 postId,
                                                   std::optional<QString> cursor,
                                                   std::optional<qint64> *count)
{
    // Passing no root id asks for root comments, whereas the thread test passes a root's id to the
    // same call to page through that root's replies. The count is overwritten on every page, so
    // after a full walk the caller holds the figure from the last one. The pointer must stay valid
    // until the task has finished, and the callers ensure that by running each task to its end.
    CursorPage<CommentItem> page = co_await feeds->fetchComments(postId, cursor, std::nullopt);
    *count = page.commentCount;
    co_return page;
}

// Signs in once per test and gives the three repositories one shared client, so what one
// repository changes can be read back through another. Members are destroyed in reverse order of
// declaration, so the repositories go before the client, and the client before the session it was
// built on; keep that order when adding members.
class StandinContentClients : public StandinFixture
{
protected:
    std::unique_ptr<FakeSession> fake;
    std::shared_ptr<NetworkClient> client;
    std::unique_ptr<NetworkFeedRepository> feeds;
    std::unique_ptr<NetworkCommunityRepository> communities;
    std::unique_ptr<NetworkCreatorRepository> creators;

    void SetUp() override
    {
        // The base has to be set up first, because the sign-in, the clock and the server address
        // used below come from it.
        StandinFixture::SetUp();
        const SignedIn session = signIn(kCompletePhone);
        // The tokens and the user id come from the sign-in just made, so the client's requests go
        // out as that account.
        fake = std::make_unique<FakeSession>(
            AuthTokenSnapshot{session.accessToken, session.refreshToken,
                              QStringLiteral("entry_home"), session.userId});
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        // As the app's client asks: with the second comment presentation,
        // which the service must confirm.
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<CommentPresentationInterceptor>()}};
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake->store(), options),
            nullptr);
        feeds = std::make_unique<NetworkFeedRepository>(client);
        communities = std::make_unique<NetworkCommunityRepository>(client);
        // This repository is passed the client object itself instead of the shared pointer, so it
        // relies on the client member, declared above it, to outlive it. The callback answers true
        // unconditionally, and the default token is one nobody here cancels.
        creators = std::make_unique<NetworkCreatorRepository>(
            *client, [] { return true; }, CancellationToken());
    }

    // The phone must belong to an account in the world, since the lookup's result is dereferenced
    // directly.
    qint64 userId(const QString &phone) { return world().users.byPhone(phone)->id; }

    // Every item of a list, page by page, as a screen scrolling to its end
    // would load it.
    template <typename T>
    QList<T>
    everything(const std::function<QCoro::Task<CursorPage<T>>(std::optional<QString>)> &load)
    {
        QList<T> items;
        // An empty cursor asks for the first page, and each later request sends the cursor that
        // came with the page before.
        std::optional<QString> cursor;
        // The cap turns a cursor that never advances into a test failure instead of an endless
        // loop. A list needing more than 200 pages would fail here too.
        for (int page = 0; page < 200; ++page) {
            const CursorPage<T> next = runTask(load(cursor));
            items.append(next.items);
            if (!next.hasMore)
                return items;
            // A page that promises more must say where it continues; without a cursor the next
            // request would start again from the first page. The check is a non-fatal EXPECT
            // because the ASSERT macros can only be used in functions returning void.
            EXPECT_TRUE(next.nextCursor.has_value());
            cursor = next.nextCursor;
        }
        ADD_FAILURE() << "the pages never end";
        return items;
    }

    // Order and duplicates are kept, so comparing two results also compares their sequence.
    template <typename T> static std::vector<qint64> ids(const QList<T> &items)
    {
        std::vector<qint64> out;
        for (const T &item : items)
            out.push_back(item.id);
        return out;
    }

    // Order and duplicates are dropped. The tests use this in two ways: to compare lists whose
    // order does not matter, and to detect repeats by size. Ids 5, 7, 5 make a set of 2 against a
    // list of 3, which would fail the check.
    static std::set<qint64> asSet(const std::vector<qint64> &ids)
    {
        return {ids.begin(), ids.end()};
    }
};

TEST_F(StandinContentClients, TheTwoDiscoverFeedsPageThroughEveryPostOnce)
{
    const QList<FeedPost> discovery = everything<FeedPost>(
        [this](std::optional<QString> cursor) { return feeds->fetchDiscovery(cursor); });
    const std::vector<qint64> discoveryIds = ids(discovery);
    // Every published post of the world, once, newest first.
    const standin::ContentPosts::Page stored = world().content.posts.discovery({}, 10'000);
    // The expected ids are read straight from the store in one large page. Comparing the two
    // vectors then catches a post that is skipped, repeated or out of order where the client's
    // pages join.
    std::vector<qint64> expected;
    for (const standin::PostRecord &post : stored.items)
        expected.push_back(post.id);
    EXPECT_EQ(discoveryIds, expected);
    EXPECT_GE(discovery.size(), 50);
    // Neighbours are compared, starting at the second post. Equal times are allowed, so posts
    // published in the same instant do not fail the check.
    for (qsizetype i = 1; i < discovery.size(); ++i) {
        ASSERT_TRUE(discovery[i].publishedAt.has_value());
        EXPECT_GE(*discovery[i - 1].publishedAt, *discovery[i].publishedAt);
    }
    // These gather what occurs anywhere in the feed, so the checks after the loop require each
    // kind to turn up at least once, not on every post.
    std::set<QString> types;
    bool pictures = false;
    bool community = false;
    for (const FeedPost &post : discovery) {
        types.insert(post.postType);
        pictures = pictures || post.assetUrls.size() > 1;
        community = community || post.community.has_value();
        EXPECT_EQ(post.assetUrls.size(), post.assetCount) << post.id;
        EXPECT_NE(post.author.id, 0) << post.id;
    }
    EXPECT_EQ(types, (std::set<QString>{QStringLiteral("personal"), QStringLiteral("creator")}));
    EXPECT_TRUE(pictures);
    EXPECT_TRUE(community);

    // The following feed: posts of the two followed creators, newest first,
    // never the account's own.
    const QList<FeedPost> following = everything<FeedPost>(
        [this](std::optional<QString> cursor) { return feeds->fetchFollowing(cursor); });
    // Stops here on an empty feed, since the loop below would otherwise pass without checking
    // anything.
    ASSERT_FALSE(following.isEmpty());
    const std::set<qint64> followed(standin::kDemoFollowedCreatorIds.begin(),
                                    standin::kDemoFollowedCreatorIds.end());
    const qint64 self = userId(kCompletePhone);
    EXPECT_EQ(asSet(ids(following)).size(), static_cast<std::size_t>(following.size()));
    for (qsizetype i = 0; i < following.size(); ++i) {
        const FeedPost &post = following[i];
        // The creator id is optional, so its presence is tested before it is looked up; a post
        // without one fails the check.
        EXPECT_TRUE(post.creatorId && followed.count(*post.creatorId)) << post.id;
        EXPECT_TRUE(post.isFollowing) << post.id;
        EXPECT_NE(post.author.id, self) << post.id;
        if (i > 0) {
            EXPECT_GE(*following[i - 1].publishedAt, *post.publishedAt) << post.id;
        }
    }
}

TEST_F(StandinContentClients, TheLongThreadReadsAsRootsRepliesAndAContext)
{
    const qint64 post = standin::kLongThreadPostId;
    // Stays empty until a page has been read, which lets the later check tell a missing count from
    // a count of zero.
    std::optional<qint64> total;
    const QList<CommentItem> roots =
        everything<CommentItem>([this, post, &total](std::optional<QString> cursor) {
            return rootsCounting(feeds.get(), post, cursor, &total);
        });
    EXPECT_EQ(roots.size(), standin::kLongThreadRoots);
    // The size check alone could be met by one root served twice and another left out; comparing
    // with the set of ids rules that out.
    EXPECT_EQ(asSet(ids(roots)).size(), static_cast<std::size_t>(roots.size()));
    ASSERT_TRUE(total.has_value());
    // The page counts the thread as the post does.
    EXPECT_EQ(*total, runTask(feeds->fetchPost(post)).commentCount);

    std::set<QString> states;
    for (const CommentItem &root : roots) {
        EXPECT_FALSE(root.parentId.has_value()) << root.id;
        if (root.presentationState)
            states.insert(*root.presentationState);
        // Any state other than published must also carry the deleted flag, including a comment
        // that is only temporarily hidden. Roots without a state are left out of this check.
        if (root.presentationState && *root.presentationState != QLatin1String("published")) {
            EXPECT_TRUE(root.isDeleted) << root.id;
        }
    }
    // Each of the four states must occur at least once among the roots; a further state would not
    // fail here.
    for (const char *state :
         {"published", "temporarily_hidden", "platform_removed", "author_deleted"})
        EXPECT_TRUE(states.count(QString::fromLatin1(state))) << state;

    // The busy root: its first replies come embedded, the rest page on.
    const qint64 busy = standin::longThreadBusyRootId(world());
    const auto found = std::find_if(roots.begin(), roots.end(),
                                    [busy](const CommentItem &c) { return c.id == busy; });
    // The iterator is dereferenced from here on, so a missing root has to end the test.
    ASSERT_NE(found, roots.end());
    // The reply count covers the whole thread under this root, while the embedded list holds only
    // its beginning, which is why more replies must be announced.
    EXPECT_EQ(found->replyCount, standin::kLongThreadBusyRootReplies);
    ASSERT_FALSE(found->replies.isEmpty());
    EXPECT_TRUE(found->repliesHasMore);
    const QList<CommentItem> replies =
        everything<CommentItem>([this, post, busy](std::optional<QString> cursor) {
            return feeds->fetchComments(post, cursor, busy);
        });
    EXPECT_EQ(replies.size(), standin::kLongThreadBusyRootReplies);
    EXPECT_EQ(asSet(ids(replies)).size(), static_cast<std::size_t>(replies.size()));
    // The embedded replies must be a prefix of the full list: with three embedded, they are
    // compared with positions 0, 1 and 2 of the paged replies. A client can then continue from
    // them without a gap or a change of order.
    for (qsizetype i = 0; i < found->replies.size(); ++i)
        EXPECT_EQ(found->replies[i].id, replies[i].id) << "the embedded replies come first";
    // Points at the first reply that answers another reply. The pointer leads into the list above,
    // which is const and lives until the end of the test.
    const CommentItem *answer = nullptr;
    for (const CommentItem &reply : replies) {
        // A missing parent is read as 0, which makes the comparison fail without dereferencing an
        // empty optional.
        EXPECT_EQ(reply.parentId.value_or(0), busy);
        if (reply.replyToCommentId && !answer)
            answer = &reply;
    }
    ASSERT_NE(answer, nullptr) << "a reply that answers another reply";
    ASSERT_TRUE(answer->replyToAuthor.has_value());

    // Opening the post at that reply.
    const CommentContext context = runTask(feeds->fetchCommentContext(post, answer->id));
    EXPECT_TRUE(context.available);
    ASSERT_TRUE(context.rootComment && context.targetComment);
    // For a reply to a reply, the context's root is still the top comment of the thread, not the
    // reply being answered.
    EXPECT_EQ(context.rootComment->id, busy);
    EXPECT_EQ(context.targetComment->id, answer->id);
}

TEST_F(StandinContentClients, CommunitiesListJoinAndLeaveThroughTheCommunityClient)
{
    const QList<CommunitySummary> joined =
        everything<CommunitySummary>([this](std::optional<QString> cursor) {
            return communities->fetchMyCommunities(QStringLiteral("joined"), cursor);
        });
    // The joined list includes the community the account owns and the one where it is muted. Sets
    // are compared because the order is not part of this check.
    EXPECT_EQ(asSet(ids(joined)),
              (std::set<qint64>{standin::kDemoOwnedCommunityId, standin::kDemoJoinedCommunityIds[0],
                                standin::kDemoJoinedCommunityIds[1],
                                standin::kDemoMutedMemberCommunityId}));
    const QList<CommunitySummary> created =
        everything<CommunitySummary>([this](std::optional<QString> cursor) {
            return communities->fetchMyCommunities(QStringLiteral("created"), cursor);
        });
    // Comparing the whole vector also proves there is exactly one entry, so the indexing below is
    // in range.
    ASSERT_EQ(ids(created), std::vector<qint64>{standin::kDemoOwnedCommunityId});
    EXPECT_EQ(created[0].viewer.role, QStringLiteral("owner"));
    EXPECT_TRUE(created[0].viewer.canManageContent);
    // The whole summary is compared, so the list and the single read must agree on every field
    // that its equality covers.
    EXPECT_EQ(runTask(communities->fetchCommunity(standin::kDemoOwnedCommunityId)), created[0]);

    const QList<CommunitySummary> all =
        everything<CommunitySummary>([this](std::optional<QString> cursor) {
            return communities->fetchCommunities({}, cursor);
        });
    EXPECT_EQ(all.size(), standin::kDemoCommunityCount);
    const qint64 creator = standin::kDemoCreatorShop;
    const QList<CommunitySummary> ofCreator =
        everything<CommunitySummary>([this, creator](std::optional<QString> cursor) {
            return communities->fetchCommunities(creator, cursor);
        });
    ASSERT_FALSE(ofCreator.isEmpty());
    for (const CommunitySummary &community : ofCreator)
        EXPECT_EQ(community.creator.id, creator);

    // One community's posts in each order: the same posts.
    const qint64 id = standin::kDemoJoinedCommunityIds[0];
    // Filled by the first sort order and used as the reference for the second. Being empty marks
    // the first pass, so a community without posts fails at the check inside that branch.
    std::set<qint64> latest;
    for (const QString &sort : {QStringLiteral("latest"), QStringLiteral("hot")}) {
        const QList<FeedPost> posts =
            everything<FeedPost>([this, id, sort](std::optional<QString> cursor) {
                return communities->fetchCommunityPosts(id, cursor, sort);
            });
        for (const FeedPost &post : posts) {
            ASSERT_TRUE(post.community.has_value());
            EXPECT_EQ(post.community->id, id);
        }
        if (latest.empty()) {
            latest = asSet(ids(posts));
            EXPECT_FALSE(latest.empty());
        } else {
            EXPECT_EQ(asSet(ids(posts)), latest) << sort.toStdString();
        }
    }
    // Featured posts are a selection, so they only have to be among the community's posts; an
    // empty selection passes.
    for (const FeedPost &post : everything<FeedPost>([this, id](std::optional<QString> cursor) {
             return communities->fetchCommunityPosts(id, cursor, QStringLiteral("featured"));
         }))
        EXPECT_TRUE(latest.count(post.id));

    // Join, join again, leave: the client's summary and the service agree.
    const CommunitySummary outside = runTask(communities->fetchCommunity(4));
    // The counts below only make sense if the account starts outside this community.
    ASSERT_FALSE(outside.viewer.isJoined);
    const CommunitySummary entered =
        runTask(communities->setMembership(outside, CommunityMembershipChange::join));
    EXPECT_TRUE(entered.viewer.isJoined);
    EXPECT_TRUE(entered.viewer.canPost);
    // The returned summary must already count the new member, so 12 members become 13, and the
    // fresh read that follows must show the same number.
    EXPECT_EQ(entered.memberCount, outside.memberCount + 1);
    EXPECT_EQ(runTask(communities->fetchCommunity(4)).memberCount, entered.memberCount);
    // Joining from a summary that already says joined must leave the count alone, both in the
    // client's result and in the service's own figure.
    const CommunitySummary again =
        runTask(communities->setMembership(entered, CommunityMembershipChange::join));
    EXPECT_EQ(again.memberCount, entered.memberCount);
    EXPECT_EQ(runTask(communities->fetchCommunity(4)).memberCount, entered.memberCount);
    const CommunitySummary left =
        runTask(communities->setMembership(again, CommunityMembershipChange::leave));
    EXPECT_FALSE(left.viewer.isJoined);
    EXPECT_FALSE(left.viewer.canPost);
    EXPECT_EQ(left.memberCount, outside.memberCount);
    // Read again from the service, so the leave is proved there and not only in the summary the
    // client returned.
    const CommunitySummary served = runTask(communities->fetchCommunity(4));
    EXPECT_EQ(served.memberCount, outside.memberCount);
    EXPECT_FALSE(served.viewer.isJoined);

    // The owner cannot leave; the client reports the service's refusal.
    try {
        // The call has to throw; if it returns, the next line records the failure.
        runTask(communities->setMembership(created[0], CommunityMembershipChange::leave));
        ADD_FAILURE() << "the owner left";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code().value_or(0), 40301);
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_F(StandinContentClients, TheCoverChangesThroughTheCommunityClientUnderItsVersion)
{
    const CommunitySummary owned =
        runTask(communities->fetchCommunity(standin::kDemoOwnedCommunityId));
    // The image is placed straight into the media store under the account's own id and as a
    // community cover, so no upload is needed first.
    const QString asset =
        world().media.add(userId(kCompletePhone), QStringLiteral("community_cover"),
                          QStringLiteral("image/png"), QByteArray("png"), clock->epochMillis());
    // The id is padded with spaces on purpose. The resulting URL must end in the bare id, so the
    // padding has to be removed on the way.
    const CommunitySummary changed = runTask(
        communities->updateCover(owned, QStringLiteral("  ") + asset + QStringLiteral(" ")));
    EXPECT_EQ(changed.version, owned.version + 1);
    EXPECT_EQ(changed.coverUrl, server->origin() + QStringLiteral("/media/images/") + asset);

    // The summary read before the change carries a stale version now.
    try {
        // The old summary still carries version n while the service is at n + 1, so the change
        // must be refused with both the HTTP status and the service's own code.
        runTask(communities->updateCover(owned, asset));
        ADD_FAILURE() << "a stale version was taken";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode().value_or(0), 412);
        EXPECT_EQ(error.code().value_or(0), 40904);
    }
    // The refused change must not have raised the version a second time.
    EXPECT_EQ(runTask(communities->fetchCommunity(owned.id)).version, owned.version + 1);
}

TEST_F(StandinContentClients, CreatorsListOpenFollowAndEnterThroughTheCreatorClient)
{
    const QList<CreatorSummary> byFollowers =
        everything<CreatorSummary>([this](std::optional<QString> cursor) {
            return creators->fetchCreators({.cursor = cursor, .sort = QStringLiteral("followers")});
        });
    const std::set<qint64> listed = asSet(ids(byFollowers));
    // Counting distinct ids means a creator repeated on two pages cannot make up for a missing
    // one.
    EXPECT_EQ(listed.size(), std::size_t(standin::kSeededCreatorCount));
    for (const qint64 id : standin::kDemoCreatorIds)
        EXPECT_TRUE(listed.count(id)) << id;
    for (qsizetype i = 1; i < byFollowers.size(); ++i)
        EXPECT_GE(byFollowers[i - 1].followerCount, byFollowers[i].followerCount);
    // Only one page is read here, since no cursor is passed and no loop follows.
    const QList<CreatorSummary> featured =
        runTask(creators->fetchCreators({.featured = true})).items;
    ASSERT_FALSE(featured.isEmpty());
    EXPECT_EQ(featured.first().id, standin::kWeeklyStarCreatorId);
    for (const CreatorSummary &creator : featured)
        EXPECT_TRUE(listed.count(creator.id)) << creator.id;

    const QList<CreatorSummary> followed = everything<CreatorSummary>(
        [this](std::optional<QString> cursor) { return creators->fetchFollowedCreators(cursor); });
    EXPECT_EQ(asSet(ids(followed)), std::set<qint64>(standin::kDemoFollowedCreatorIds.begin(),
                                                     standin::kDemoFollowedCreatorIds.end()));
    for (const CreatorSummary &creator : followed)
        EXPECT_TRUE(creator.isFollowing);

    // A creator's homepage and works.
    const CreatorDetail shop = runTask(creators->fetchCreator(standin::kDemoCreatorShop));
    EXPECT_EQ(shop.summary.id, standin::kDemoCreatorShop);
    EXPECT_EQ(shop.summary.displayName, QStringLiteral("周末探店"));
    EXPECT_TRUE(shop.summary.isFollowing);
    EXPECT_FALSE(shop.isOwner);
    EXPECT_EQ(shop.userId.value_or(0), userId(standin::kDemoShopPhone));
    EXPECT_TRUE(shop.canStartDirectChat);
    EXPECT_EQ(shop.directChatImUserId.value_or(QString()),
              world().users.byPhone(standin::kDemoShopPhone)->imUserId);
    EXPECT_FALSE(shop.communities.isEmpty());
    EXPECT_LE(shop.pinnedWorks.size(), CreatorDetail::kMaxPinnedWorks);
    const QList<FeedPost> works = everything<FeedPost>([this](std::optional<QString> cursor) {
        return creators->fetchCreatorPosts(standin::kDemoCreatorShop, cursor);
    });
    // The homepage's post count must match the number of works that can actually be paged through.
    EXPECT_EQ(works.size(), shop.summary.postCount);
    for (const FeedPost &post : works)
        EXPECT_EQ(post.creatorId.value_or(0), standin::kDemoCreatorShop);

    // Following twice changes once.
    const CreatorSummary bakery =
        runTask(creators->fetchCreator(standin::kDemoCreatorBakery)).summary;
    // The account must not follow this creator yet, or the first follow would change nothing.
    ASSERT_FALSE(bakery.isFollowing);
    const CreatorFollowMutationResult first = runTask(creators->setFollowing(bakery, true));
    EXPECT_TRUE(first.isFollowing);
    EXPECT_TRUE(first.changed);
    EXPECT_FALSE(first.projectionPending);
    EXPECT_EQ(first.followerCount, bakery.followerCount + 1);
    // The same summary from before the first follow is sent again, still saying not followed. The
    // result must nevertheless report no change and an unchanged count.
    const CreatorFollowMutationResult second = runTask(creators->setFollowing(bakery, true));
    EXPECT_FALSE(second.changed);
    EXPECT_EQ(second.followerCount, first.followerCount);
    // The latest follow comes first in the list. If the list were empty, value(0) would give a
    // default item, and the comparison would fail instead of reading out of range.
    EXPECT_EQ(runTask(creators->fetchFollowedCreators({})).items.value(0).id, bakery.id);
    const CreatorFollowMutationResult undone = runTask(creators->setFollowing(bakery, false));
    EXPECT_FALSE(undone.isFollowing);
    EXPECT_EQ(undone.followerCount, bakery.followerCount);

    // Entering a creator's entry community joins it.
    for (const qint64 id : standin::kDemoCreatorIds) {
        const CreatorDetail detail = runTask(creators->fetchCreator(id));
        // A creator without an entry community, or one whose community the account is already in,
        // cannot show that entering joins it.
        if (!detail.entryCommunity || detail.entryCommunity->isJoined)
            continue;
        const EntryCommunity entered = runTask(creators->enterEntryCommunity(id));
        EXPECT_EQ(entered.id, detail.entryCommunity->id);
        EXPECT_TRUE(entered.isJoined);
        // The membership is read back through the community client, so both clients must see the
        // same change.
        EXPECT_TRUE(runTask(communities->fetchCommunity(entered.id)).viewer.isJoined);
        // One successful entry is enough. The failure after the loop is reached only when no
        // creator qualified.
        return;
    }
    ADD_FAILURE() << "no creator with an entry community to enter";
}

} // namespace
