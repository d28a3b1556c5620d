// The community page's state against a loopback server on a virtual clock,
// through the app's own community, moderation, upload and deletion clients,
// with a page that records what it was asked to do.
#include "app/api/client/network_client_provider.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/services/media/image_picker.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/community_providers.h"
#include "app/viewmodels/community/community_page_state.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The paths below spell this id out as 7, so a change here has to be made there too.
constexpr qint64 kCommunity = 7;
constexpr qint64 kViewer = 42;

const QString kDetail = QStringLiteral("/api/v1/communities/7");
const QString kPosts = QStringLiteral("/api/v1/communities/7/posts");
const QString kMembership = QStringLiteral("/api/v1/communities/7/membership");
const QString kCapabilities = QStringLiteral("/api/v1/me/moderation-capabilities");
const QString kHolds = QStringLiteral("/api/v2/communities/7/content-holds");
const QString kUpload = QStringLiteral("/api/v1/media/images");

// The defaults describe a visitor. Tests fill it by position, so the order joined, canPost, role,
// manages must stay; Viewer{true, true} is a plain member who may post.
struct Viewer
{
    bool joined = false;
    bool canPost = false;
    const char *role = "member";
    bool manages = false;
};

// The version of 3 comes back in the If-Match header that the cover test expects. The creator is
// user 5, not the viewer, so a page that counts as owned gets that from the role.
json communityJson(Viewer viewer, qint64 members = 10, const char *name = "夜骑小队")
{
    return {{"id", kCommunity},
            {"name", name},
            {"description", "每周三晚上环湖。"},
            {"cover_url", ""},
            {"member_count", members},
            {"post_count", 3},
            {"version", 3},
            {"creator", {{"id", 5}, {"display_name", "城市骑行者"}}},
            {"viewer",
             {{"is_joined", viewer.joined},
              {"role", viewer.role},
              {"can_post", viewer.canPost},
              {"can_manage_content", viewer.manages}}}};
}

// The default author 7 is not kViewer, so such a post belongs to someone else; it has nothing to
// do with the community id 7.
json postJson(qint64 id, qint64 author = 7, const char *title = "环湖")
{
    return {{"id", id},
            {"author", {{"id", author}, {"display_name", "作者"}}},
            {"title", title},
            {"content", "正文"}};
}

// Without a cursor and "more" the page is the last one, which is what most single-page tests want.
json pageJson(std::initializer_list<qint64> ids, json cursor = nullptr, bool more = false)
{
    // Starting from an explicit array keeps an empty page a list; a default json value would be
    // sent as null.
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(postJson(id));
    return {{"items", items}, {"next_cursor", std::move(cursor)}, {"has_more", more}};
}

// Answers the page's questions at once from values set by the test and keeps what it was asked.
// The object lives as long as the fixture, so its lists and counters run on across close() and a
// new open().
class RecordingUi : public CommunityPageUi
{
public:
    QStringList toasts;
    QStringList pushed;
    int leaves = 0;
    int reasonAsks = 0;
    // Answers to the hold question in order, one taken per question; an entry may itself be empty,
    // for a question closed without a reason.
    QList<std::optional<CommunityModerationReason>> reasons;
    bool confirmAnswer = true;
    int deleteQuestions = 0;
    bool reportFiled = true;
    QList<std::tuple<QString, qint64, QString>> reports;
    QList<std::pair<QString, qint64>> shares;

    // The kind of toast is dropped; the tests compare the texts and their order.
    void toast(const QString &text, CommunityPageToast) override { toasts << text; }
    QCoro::Task<bool> confirmDelete(QString, QString) override
    {
        ++deleteQuestions;
        co_return confirmAnswer;
    }
    QCoro::Task<std::optional<CommunityModerationReason>> askHoldReason() override
    {
        // Counted before the answer is chosen, so a question that ends without a reason still
        // shows up.
        ++reasonAsks;
        if (reasons.isEmpty())
            co_return std::nullopt;
        co_return reasons.takeFirst();
    }
    QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) override
    {
        reports.append({targetType, targetId, title});
        co_return reportFiled;
    }
    // Returns at once, as if the pushed page had already been closed, so whatever the state does
    // on coming back runs within the same task.
    QCoro::Task<> pushAndWait(QString location) override
    {
        pushed << location;
        co_return;
    }
    void leave() override { ++leaves; }
    void share(QString targetType, qint64 targetId) override { shares.append({targetType, targetId}); }
};

// The next pick as a test scripts it.
class ScriptedPicker : public ImagePicker
{
public:
    // Not used up by a pick: the same image is handed out until a test changes it, and an empty
    // value stands for nothing picked.
    std::optional<PickedImage> next;
    bool fail = false;
    int picks = 0;

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override
    {
        ++picks;
        // Kept before the failure is thrown, so the request can be checked even when the last pick
        // failed.
        lastRequest = request;
        if (fail)
            throw ImagePickException(QStringLiteral("denied"));
        co_return next;
    }
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest, int) override { co_return {}; }

    ImagePickRequest lastRequest;
};

// Signs in kViewer, the same id the auth tokens carry, which makes posts by author 42 the viewer's
// own.
class ScriptedCurrentUser : public OVCurrentUserController
{
protected:
    std::optional<OVUser> build() override
    {
        OVUser::Fields fields;
        fields.id = QString::number(kViewer);
        fields.status = QStringLiteral("normal");
        return OVUser(std::move(fields));
    }
};

// The state is built on the container and the ui, so it is declared after both and destroyed
// before them. The server and the client come from the base fixture.
class CommunityPageStateTest : public ImRestTest
{
protected:
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::unique_ptr<ProviderContainer> container;
    RecordingUi ui;
    std::unique_ptr<CommunityPageState> state;

    void SetUp() override
    {
        // A standing answer, given whenever the capabilities are read; replies put in with enqueue
        // are used first, once each.
        server.on("GET", kCapabilities,
                  FakeReply::envelope({{"enabled", true}, {"can_hide", true}}));
        // The fixture's client replaces the network provider, so the app's real clients run
        // against the loopback server. Only the sign-in, the share origin and the image picker are
        // scripted besides.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QString::number(kViewer)}),
            networkClientProvider.overrideWithValue(client),
            ovCurrentUserProvider.overrideWith([] { return std::make_shared<ScriptedCurrentUser>(); }),
            shareCapabilitiesProvider.overrideWith([](Ref &) {
                return ShareCapabilities::forShareOrigin(QStringLiteral("https://a.example"));
            }),
            imagePickerProvider.overrideWith(
                [this](Ref &) { return std::static_pointer_cast<ImagePicker>(picker); }),
        });
    }
    void TearDown() override { state.reset(); }

    // Closes the page; its providers end before the next one opens.
    void close()
    {
        // The state must be gone before the wait, which looks for the end of the community
        // provider. A provider still alive could give the next page the previous viewer's
        // community.
        state.reset();
        ASSERT_TRUE(waitUntil(
            [&] { return !container->exists(communityDetailProvider(kCommunity)); }));
    }

    // Opens the page on the community as `viewer` sees it, its first page `posts`.
    void open(Viewer viewer, FakeReply posts)
    {
        // Both replies are queued before start(), since the page asks for the community and its
        // first posts as soon as it starts.
        server.enqueue("GET", kDetail, FakeReply::envelope(communityJson(viewer)));
        server.enqueue("GET", kPosts, posts);
        state = std::make_unique<CommunityPageState>(*container, kCommunity, ui);
        state->start();
    }
    void openLoaded(Viewer viewer, json page)
    {
        open(viewer, FakeReply::envelope(std::move(page)));
        // The community and the posts are separate requests that may finish in either order, so
        // both conditions are waited for.
        ASSERT_TRUE(waitUntil([&] { return state->community() && !state->postsLoading(); }));
    }
    QList<qint64> shownIds() const
    {
        QList<qint64> out;
        for (const FeedPost &post : state->posts())
            out << post.id;
        return out;
    }
    // The tests check the state on the next line, so the task has to be finished when this
    // returns.
    void run(QCoro::Task<> task) { runTask(std::move(task)); }
    QList<QByteArray> holdKeys() const
    {
        QList<QByteArray> keys;
        // A request without the header adds an empty key instead of being skipped, so position n
        // in the list stays the nth hold sent.
        for (const RecordedRequest &request : server.requestsTo("POST", kHolds))
            keys << request.header("idempotency-key").value_or(QByteArray());
        return keys;
    }
};

// Manages content as an admin, not as the owner, so this viewer moderates.
const Viewer kManager{true, true, "admin", true};

TEST_F(CommunityPageStateTest, ASortChosenDuringTheFirstLoadShowsOnlyItsOwnPosts)
{
    // The first page of posts is left unanswered, which keeps the "hot" load open while the sort
    // changes.
    open(Viewer{}, FakeReply::held());
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state->postsLoading());
    EXPECT_EQ(server.requestsTo("GET", kPosts).first().query.queryItemValue("sort"),
              QStringLiteral("hot"));

    // Queued before the sort is chosen, because selectSort sends its request straight away.
    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({21, 22}, "c2", true)));
    state->selectSort(QStringLiteral("latest"));
    ASSERT_TRUE(waitUntil([&] { return !state->postsLoading(); }));
    EXPECT_EQ(server.requestsTo("GET", kPosts).last().query.queryItemValue("sort"),
              QStringLiteral("latest"));
    EXPECT_EQ(shownIds(), (QList<qint64>{21, 22}));

    // The "hot" answer arrives last and changes nothing.
    ASSERT_TRUE(server.release(FakeReply::envelope(pageJson({11, 12, 13}, "c1", false))));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 0; }));
    // One more round trip: the released answer has reached the client by now.
    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({23}, nullptr, false)));
    // This also proves that the cursor and the has_more flag were left alone: the "hot" answer
    // said there was nothing more, and had it been taken, no request would go out and 23 would be
    // missing.
    run(state->loadMore());
    EXPECT_EQ(shownIds(), (QList<qint64>{21, 22, 23}));
    EXPECT_EQ(state->sort(), QStringLiteral("latest"));
    EXPECT_FALSE(state->hasMore());
}

TEST_F(CommunityPageStateTest, PagingAppendsWithoutRepeatsAndAFailedPageKeepsTheList)
{
    openLoaded(Viewer{}, pageJson({1, 2}, "c1", true));
    // Post 2 is on both pages, as happens when new posts push the list down between two reads; 1,
    // 2 and 2, 3 must show as 1, 2, 3.
    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({2, 3}, "c2", true)));
    run(state->loadMore());
    EXPECT_EQ(server.requestsTo("GET", kPosts).last().query.queryItemValue("cursor"),
              QStringLiteral("c1"));
    EXPECT_EQ(shownIds(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(state->nextCursor(), QStringLiteral("c2"));

    // A failed page must clear the loading flag, or no later loadMore could run, and it shows a
    // fixed text instead of the server's message.
    server.enqueue("GET", kPosts,
                   FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    run(state->loadMore());
    EXPECT_EQ(shownIds(), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(state->loadingMore());
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("加载更多失败，请重试"));

    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({4}, nullptr, false)));
    run(state->loadMore());
    EXPECT_EQ(shownIds(), (QList<qint64>{1, 2, 3, 4}));
    // Page {4} ended the list with no cursor, so the count taken here must not move after another
    // loadMore.
    const int requests = server.count("GET", kPosts);
    run(state->loadMore());
    EXPECT_EQ(server.count("GET", kPosts), requests) << "no more pages: nothing is asked";
}

TEST_F(CommunityPageStateTest, AHeldOrDeletedPostNeverComesBackThroughALaterPage)
{
    struct Case
    {
        const char *name;
        qint64 postId;
        qint64 author;
    };
    // The same post id in both rows; the author alone decides whether moderatePost deletes it or
    // places a hold.
    const Case cases[] = {{"deleted own post", 2, kViewer}, {"held post", 2, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both routes answer in both rows, so taking the wrong one would not fail here but in the
        // request counts at the end.
        server.on("DELETE", QStringLiteral("/api/v2/me/content/post/2"),
                  FakeReply::envelope(json::object()));
        server.on("POST", kHolds, FakeReply::envelope(json::object()));
        // The first page is posts 1 and 2 with more to come, so that a later page can be asked for
        // after the action.
        json first = pageJson({1}, "c1", true);
        first["items"].push_back(postJson(2, c.author));
        openLoaded(kManager, first);
        // Only the hold asks for a reason. The deletion row leaves this one unused, and assigning
        // the list anew in the next row replaces it.
        ui.reasons = {CommunityModerationReason{QStringLiteral("spam"), std::nullopt}};

        // The refresh after the action still lists the post.
        server.on("GET", kDetail, FakeReply::envelope(communityJson(kManager)));
        server.enqueue("GET", kPosts, FakeReply::envelope(first));
        run(state->moderatePost(c.postId));
        EXPECT_EQ(shownIds(), (QList<qint64>{1}));
        // The id is remembered in the removed set, and both the refreshed list and later pages are
        // filtered by it; dropping the post from the current list alone would let the next answer
        // bring it back.
        EXPECT_TRUE(state->removed().contains(c.postId));

        // Holds 3 and again 2, as a server page would that was built before the removal took
        // effect.
        json later = pageJson({3}, nullptr, false);
        later["items"].push_back(postJson(2, c.author));
        server.enqueue("GET", kPosts, FakeReply::envelope(later));
        run(state->loadMore());
        EXPECT_EQ(shownIds(), (QList<qint64>{1, 3}));
        // The busy mark on the post must end with the action, even though the post itself is no
        // longer shown.
        EXPECT_FALSE(state->isModerating(c.postId));
        close();
    }
    // One request of each kind over the two rows: the deletion sent no hold and the hold sent no
    // deletion.
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v2/me/content/post/2")), 1);
    EXPECT_EQ(server.count("POST", kHolds), 1);
    EXPECT_TRUE(ui.toasts.contains(QStringLiteral("已临时隐藏并提交平台审核")));
}

TEST_F(CommunityPageStateTest, ARetriedHoldKeepsItsKeyOnlyForTheSameReasonAndNote)
{
    openLoaded(kManager, pageJson({5}));
    // Wraps the reason in an optional because the ui's list holds optional answers.
    const auto reason = [](const char *code, std::optional<QString> note) {
        return std::optional<CommunityModerationReason>(
            CommunityModerationReason{QString::fromLatin1(code), std::move(note)});
    };
    // An answer that is no envelope: whether the hold was recorded is unknown.
    server.enqueue("POST", kHolds, FakeReply::raw(502, "bad gateway", "text/plain"));
    // A refusal that says the hold is still being worked on also leaves the outcome open, so the
    // key must outlive it. The replies in order are 502, 409, 409 and success.
    server.enqueue("POST", kHolds,
                   FakeReply::envelope(nullptr, 40900, QStringLiteral("处理中，请稍后"), 409));
    server.enqueue("POST", kHolds,
                   FakeReply::envelope(nullptr, 40900, QStringLiteral("处理中，请稍后"), 409));
    server.enqueue("POST", kHolds, FakeReply::envelope(json::object()));
    // The third attempt changes the reason between two pairs of equal ones, which shows whether a
    // key belongs to its reason and note or just to the latest attempt.
    ui.reasons = {reason("other", QStringLiteral("刷屏")), reason("other", QStringLiteral("刷屏")),
                  reason("spam", std::nullopt), reason("other", QStringLiteral("刷屏"))};
    for (int i = 0; i < 4; ++i)
        run(state->moderatePost(5));

    // The key lets the server recognise a repeated hold. A new key on a plain retry could record
    // the hold twice, and an old key with another reason would stand for a different request.
    const QList<QByteArray> keys = holdKeys();
    ASSERT_EQ(keys.size(), 4);
    EXPECT_FALSE(keys[0].isEmpty());
    EXPECT_EQ(keys[1], keys[0]) << "the same reason and note";
    EXPECT_NE(keys[2], keys[0]) << "another reason";
    // The first key survives the "spam" attempt in between, so keys are kept side by side for one
    // post.
    EXPECT_EQ(keys[3], keys[0]);
    const json body = server.requestsTo("POST", kHolds).at(2).jsonBody();
    EXPECT_EQ(body["target_type"], "post");
    EXPECT_EQ(body["target_id"], 5);
    EXPECT_EQ(body["reason_code"], "spam");
    // The note is sent as an explicit null: the body is a const json, where reading a missing
    // member is not allowed.
    EXPECT_TRUE(body["reason_note"].is_null());
    // Attempts two and three got the 409 and its message is shown as the server wrote it; the 502
    // had no envelope and so no such message.
    EXPECT_EQ(ui.toasts.filter(QStringLiteral("处理中，请稍后")).size(), 2);
    EXPECT_EQ(ui.toasts.filter(QStringLiteral("已临时隐藏并提交平台审核")).size(), 1);
    // The held one's key is gone; the failed "spam" one stays for its retry.
    EXPECT_EQ(state->pendingHoldKeys().size(), 1);
    // Of the two keys handed out, the one for "other" went with the success of attempt four, which
    // leaves the key of attempt three.
    EXPECT_EQ(state->pendingHoldKeys().begin().value(), QString::fromLatin1(keys[2]));
    EXPECT_TRUE(state->posts().isEmpty());
}

TEST_F(CommunityPageStateTest, AHoldStopsWhenTheCapabilitiesDoNotAllowIt)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        const char *toast;
    };
    // Only a readable answer with real booleans counts. The text "true" is treated like a failed
    // read, not as a yes.
    const Case cases[] = {
        {"moderation off", FakeReply::envelope({{"enabled", false}, {"can_hide", true}}),
         "当前审核暂不可用，请稍后重试"},
        {"no new holds", FakeReply::envelope({{"enabled", true}, {"can_hide", false}}),
         "新增隐藏暂未开放，已有案件仍可处理"},
        {"failed read", FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500),
         "审核能力未确认，请重试"},
        {"not booleans", FakeReply::envelope({{"enabled", "true"}, {"can_hide", true}}),
         "审核能力未确认，请重试"},
    };
    openLoaded(kManager, pageJson({5}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.toasts.clear();
        // The page was opened while holds were allowed, so each row also shows that moderatePost
        // reads the capabilities afresh instead of relying on what it learned then.
        server.on("GET", kCapabilities, c.reply);
        // A reason is at hand in each row, so only the capability check can be what stops the
        // hold.
        ui.reasons = {CommunityModerationReason{QStringLiteral("spam"), std::nullopt}};
        run(state->moderatePost(5));
        // The whole list is compared: first the notice that the check is under way, then one
        // message for its result.
        EXPECT_EQ(ui.toasts, (QStringList{QStringLiteral("正在确认审核能力"),
                                          QString::fromUtf8(c.toast)}));
    }
    EXPECT_EQ(ui.reasonAsks, 0);
    EXPECT_EQ(server.count("POST", kHolds), 0);

    // Allowed when asked first, withdrawn by the time the reason is given.
    server.on("GET", kCapabilities, FakeReply::envelope({{"enabled", true}, {"can_hide", true}}));
    // The two queued answers go to the two checks in one moderatePost, before the question and
    // after it. The standing answer allows holds, so only the second queued one can stop this.
    server.enqueue("GET", kCapabilities,
                   FakeReply::envelope({{"enabled", true}, {"can_hide", true}}));
    server.enqueue("GET", kCapabilities,
                   FakeReply::envelope({{"enabled", true}, {"can_hide", false}}));
    // The reason used here is the one left over from the last row above, where the question was
    // never reached.
    run(state->moderatePost(5));
    EXPECT_EQ(ui.reasonAsks, 1);
    EXPECT_EQ(server.count("POST", kHolds), 0);
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("新增隐藏暂未开放，已有案件仍可处理"));
}

TEST_F(CommunityPageStateTest, AManagerDeletesOwnPostsAndHoldsOthers)
{
    // Post 1 is by author 7 and post 2 by the viewer, so one page offers both kinds of governance.
    json page = pageJson({1});
    page["items"].push_back(postJson(2, kViewer));
    openLoaded(kManager, page);
    // Copies, because the list they come from may change while the page works.
    const FeedPost other = state->posts().at(0);
    const FeedPost own = state->posts().at(1);
    EXPECT_EQ(state->governanceFor(own), CommunityGovernance::deleteOwnPost);
    EXPECT_EQ(state->governanceFor(other), CommunityGovernance::hold);

    // A declined question sends nothing and the post stays.
    ui.confirmAnswer = false;
    run(state->moderatePost(own.id));
    EXPECT_EQ(ui.deleteQuestions, 1);
    EXPECT_EQ(ui.reasonAsks, 0);
    EXPECT_EQ(shownIds(), (QList<qint64>{1, 2}));

    ui.confirmAnswer = true;
    // The server's own message is shown for a refused deletion, and the post stays in the list
    // because nothing was removed.
    server.enqueue("DELETE", QStringLiteral("/api/v2/me/content/post/2"),
                   FakeReply::envelope(nullptr, 40300, QStringLiteral("无权删除"), 403));
    run(state->moderatePost(own.id));
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("无权删除"));
    EXPECT_EQ(shownIds(), (QList<qint64>{1, 2}));

    // A plain member has no governance over others' posts.
    close();
    // The same page for a member who may post but not manage.
    openLoaded(Viewer{true, true}, page);
    EXPECT_FALSE(state->governanceFor(state->posts().at(0)).has_value());
    // Called directly, without a menu that would hide the entry: the method itself has to refuse
    // when there is no governance.
    run(state->moderatePost(1));
    EXPECT_EQ(ui.reasonAsks, 0);
    // Still the two questions the manager was asked above; the member was asked nothing.
    EXPECT_EQ(ui.deleteQuestions, 2);
}

TEST_F(CommunityPageStateTest, ARefreshAnsweringAfterAJoinKeepsTheJoinedState)
{
    openLoaded(Viewer{}, pageJson({1}));
    EXPECT_EQ(state->discussionBar()->label, QStringLiteral("加入社区后参与讨论"));

    // Holds back the community while the posts answer, so the refresh is still open when the join
    // happens.
    server.enqueue("GET", kDetail, FakeReply::held());
    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({1})));
    // The probe starts the refresh without waiting for its end; run() would never return while the
    // reply is held.
    TaskProbe<void> refreshing(state->refresh());
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

    server.enqueue("PUT", kMembership, FakeReply::envelope({{"joined", true}}));
    // For a visitor the bar joins, and its answer changes the community in place while the refresh
    // is still waiting.
    run(state->useDiscussionBar());
    EXPECT_TRUE(state->community()->viewer.isJoined);

    // The community read before the join answers last.
    ASSERT_TRUE(server.release(FakeReply::envelope(communityJson(Viewer{}))));
    ASSERT_TRUE(waitUntil([&] { return refreshing.done(); }));
    // The late answer describes a visitor and 10 members. Taking it would undo the join on screen,
    // so the community changed by the join wins.
    EXPECT_TRUE(state->community()->viewer.isJoined);
    EXPECT_TRUE(state->community()->viewer.canPost);
    // Ten members before plus the viewer. The join answer carries only "joined", so neither this
    // count nor the posting right is read from it.
    EXPECT_EQ(state->community()->memberCount, 11);
    EXPECT_EQ(state->discussionBar()->label, QStringLiteral("参与话题讨论"));
    EXPECT_FALSE(state->refreshing());

    // Without a join meanwhile the refreshed community is shown.
    server.enqueue("GET", kDetail,
                   FakeReply::envelope(communityJson(Viewer{true, true}, 30, "新名字")));
    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({1})));
    // The rule above holds only for a join during the refresh; kept any longer, it would leave the
    // page with an old name and count.
    run(state->refresh());
    EXPECT_EQ(state->community()->name, QStringLiteral("新名字"));
}

TEST_F(CommunityPageStateTest, TheDiscussionBarJoinsVisitorsComposesForPostersAndNeverLeaves)
{
    struct Case
    {
        const char *name;
        Viewer viewer;
        const char *label;
        int puts;
        QStringList pushed;
    };
    // Each row gives the bar's label, how many joins it sends and which page it opens. The
    // composer gets the community id in its location, so the post lands in this community.
    const Case cases[] = {
        {"visitor", Viewer{}, "加入社区后参与讨论", 1, {}},
        {"member who may post", Viewer{true, true}, "参与话题讨论", 0,
         {QStringLiteral("/publish?community_id=7")}},
        {"member without posting rights", Viewer{true, false}, "已加入社区", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.pushed.clear();
        // The server counts over the whole test, so the join of the first row is subtracted in the
        // later ones.
        const int putsBefore = server.count("PUT", kMembership);
        server.on("PUT", kMembership, FakeReply::envelope({{"joined", true}}));
        openLoaded(c.viewer, pageJson({1}));
        EXPECT_EQ(state->discussionBar()->label, QString::fromUtf8(c.label));
        run(state->useDiscussionBar());
        EXPECT_EQ(server.count("PUT", kMembership) - putsBefore, c.puts);
        EXPECT_EQ(ui.pushed, c.pushed);
        close();
    }
    EXPECT_EQ(server.count("DELETE", kMembership), 0) << "nothing on this page leaves";

    // Used before the standing success set in the loop, so this one join is refused.
    server.enqueue("PUT", kMembership,
                   FakeReply::envelope(nullptr, 40900, QStringLiteral("社区已满"), 409));
    openLoaded(Viewer{}, pageJson({1}));
    run(state->useDiscussionBar());
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("社区已满"));
    EXPECT_FALSE(state->community()->viewer.isJoined);
    // The busy flag has to end after a refusal too, or the visitor could not try again.
    EXPECT_FALSE(state->membershipBusy());
}

TEST_F(CommunityPageStateTest, TheOwnerChangesTheCoverFromAPickedImage)
{
    struct Case
    {
        const char *name;
        bool pickFails;
        QByteArray bytes;
        const char *pickedName;
        const char *pickedType;
        const char *preparedType;
        const char *uploadedName; // empty: nothing uploaded
        const char *toast;
    };
    // The type is judged by what was picked, not by the prepared bytes: the heic row is refused
    // although its image was already turned into a jpeg. Empty bytes pass the type check and end
    // in the general failure before anything is uploaded.
    const Case cases[] = {
        {"png without extension", false, "png-bytes", "pasted", "image/png", "image/png",
         "community-cover.png", "社区封面已更新"},
        {"upper-case jpg", false, "jpg-bytes", "PHOTO.JPG", "", "image/jpeg", "PHOTO.JPG",
         "社区封面已更新"},
        {"heic", false, "heic-bytes", "IMG_1.HEIC", "image/heic", "image/jpeg", "",
         "封面仅支持 JPG、PNG 或 WebP"},
        {"unreadable picked bytes", false, "", "a.png", "image/png", "image/png", "",
         "社区封面更新失败，请稍后重试"},
        {"picker failure", true, "", "", "", "", "", "无法读取所选图片，请检查相册权限"},
    };
    // The spaces around the asset id must be trimmed, since the PATCH below is expected to carry
    // plain "asset-9".
    server.on("POST", kUpload, FakeReply::envelope({{"asset_id", " asset-9 "}}));
    // A cover change reads the community again, sometimes after the page closed.
    server.on("GET", kDetail, FakeReply::envelope(communityJson(Viewer{true, true, "owner", true})));
    // Only this answer has the new name, while the standing read keeps the old one; that tells
    // which community the page shows after the change.
    server.on("PATCH", kDetail, FakeReply::envelope(communityJson(
                                   Viewer{true, true, "owner", true}, 10, "换了封面")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int uploads = server.count("POST", kUpload);
        openLoaded(Viewer{true, true, "owner", true}, pageJson({1}));
        EXPECT_TRUE(state->isOwner());
        // An owner manages the community and is not offered a report against it.
        EXPECT_FALSE(state->canReport());
        picker->fail = c.pickFails;
        // The order is bytes, prepared name, prepared type, picked name, picked type. The upload's
        // file name comes from the picked name, so "prepared" must not turn up there.
        picker->next = PickedImage{c.bytes, QStringLiteral("prepared"),
                                   QString::fromLatin1(c.preparedType),
                                   QString::fromLatin1(c.pickedName),
                                   QString::fromLatin1(c.pickedType)};
        run(state->changeCover());
        EXPECT_EQ(ui.toasts.last(), QString::fromUtf8(c.toast));
        // Checked in the failing rows too: a flag left set would block a second try.
        EXPECT_FALSE(state->coverBusy());
        if (*c.uploadedName) {
            ASSERT_EQ(server.count("POST", kUpload), uploads + 1);
            const RecordedRequest upload = server.requestsTo("POST", kUpload).last();
            // The multipart body is searched for the file name, the type of the prepared bytes,
            // the purpose and the bytes themselves.
            EXPECT_TRUE(upload.body.contains(QByteArray("filename=\"") + c.uploadedName + "\""));
            EXPECT_TRUE(upload.body.contains(QByteArray("Content-Type: ") + c.preparedType));
            EXPECT_TRUE(upload.body.contains("community_cover"));
            EXPECT_TRUE(upload.body.contains(c.bytes));
            const RecordedRequest patch = server.requestsTo("PATCH", kDetail).last();
            // The version the page had read, 3, in quotes as an entity tag, so the server can
            // refuse a change based on an older state of the community.
            EXPECT_EQ(patch.header("if-match"), QByteArray("\"3\""));
            EXPECT_EQ(patch.jsonBody()["cover_asset_id"], "asset-9");
            EXPECT_EQ(state->community()->name, QStringLiteral("换了封面"));
        } else {
            EXPECT_EQ(server.count("POST", kUpload), uploads);
        }
        close();
    }
    // The last row's pick failed, but its request was kept, so the size and quality limits can
    // still be read here.
    EXPECT_EQ(picker->lastRequest.maxSize.width(), 1920);
    EXPECT_EQ(picker->lastRequest.quality, 88);

    // Nothing picked: no message, no upload.
    openLoaded(Viewer{true, true, "owner", true}, pageJson({1}));
    picker->fail = false;
    picker->next.reset();
    // Compared by count, since the ui still holds the toasts of the rows above.
    const qsizetype toasts = ui.toasts.size();
    run(state->changeCover());
    EXPECT_EQ(ui.toasts.size(), toasts);
}

TEST_F(CommunityPageStateTest, ReportingTheCommunityAndTheReportTasksEntry)
{
    openLoaded(Viewer{true, true}, pageJson({1}));
    EXPECT_TRUE(state->canReport());
    EXPECT_FALSE(state->showsReportTasks()) << "no manager";
    run(state->reportCommunity());
    ASSERT_EQ(ui.reports.size(), 1);
    // The report names its target by type and id, so the same question serves posts and
    // communities; the thanks follows because the ui says it was filed.
    EXPECT_EQ(ui.reports.first(),
              std::make_tuple(QStringLiteral("community"), kCommunity, QStringLiteral("举报社区")));
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("举报已提交，平台会尽快处理"));
    close();

    openLoaded(kManager, pageJson({1}));
    // openLoaded waits for the community and the posts only, and the entry may turn up a little
    // later.
    ASSERT_TRUE(waitUntil([&] { return state->showsReportTasks(); }));
    // Coming back from the tasks refreshes the page.
    const int reads = server.count("GET", kDetail);
    // Queued before the entry is opened, because the pushed page returns at once and the refresh
    // follows within the same task.
    server.enqueue("GET", kDetail, FakeReply::envelope(communityJson(kManager)));
    server.enqueue("GET", kPosts, FakeReply::envelope(pageJson({1})));
    run(state->openReportTasks());
    EXPECT_EQ(ui.pushed.last(), QStringLiteral("/communities/7/report-tasks"));
    EXPECT_EQ(server.count("GET", kDetail), reads + 1);
}

} // namespace
