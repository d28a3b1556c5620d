/*
 * Tests the chat group list at three levels. ChatGroupCollectionState runs on scripted sources:
 * its load, saved-page and save callbacks go to one ScriptedPages object, which answers in order,
 * can hold a load until released and records what was asked and stored. The collection rules are
 * checked as plain functions. fetchActiveChatGroups runs through a real repository against the
 * loopback server, together with the container's membership markers and the sign-out barrier.
 * Tests that overlap work wait until a load is held before they change anything.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/viewmodels/chat_group/chat_group_collection_rules.h"
#include "app/viewmodels/chat_group/chat_group_collection_sources.h"
#include "app/viewmodels/chat_group/chat_group_collection_state.h"
#include "framework/state/provider_container.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <variant>

using namespace orvat;
using namespace orvat::test;

namespace {

using Page = CursorPage<ChatGroupSummary>;

// Without an imId the provider id is left as the summary's default instead of being set to an
// empty string.
ChatGroupSummary group(qint64 id, const char *name = "群", const char *imId = nullptr)
{
    ChatGroupSummary g;
    g.id = id;
    g.name = QString::fromUtf8(name);
    if (imId)
        g.providerGroupId = QString::fromUtf8(imId);
    return g;
}

Page page(QList<qint64> ids, std::optional<QString> next = std::nullopt, bool more = true)
{
    Page p;
    for (qint64 id : ids)
        p.items.append(group(id));
    p.nextCursor = next;
    // A page made here has more only if it also has a cursor, so page({5}) is a last page although
    // `more` defaults to true. A test that wants the contradiction sets hasMore itself.
    p.hasMore = more && next.has_value();
    return p;
}

QList<qint64> idsOf(const QList<ChatGroupSummary> &groups)
{
    QList<qint64> ids;
    for (const ChatGroupSummary &g : groups)
        ids.append(g.id);
    return ids;
}

// Pages answered in order, each held until released when `hold` is set; a
// journal of the cursors asked for ("-" for the first page).
class ScriptedPages : public QObject
{
    Q_OBJECT
public:
    // Written when a load starts, before it is held, so its size counts the requests sent and not
    // the answers received.
    QStringList asked;
    QList<std::variant<Page, QString>> answers; // a text fails the load
    // Read once at the start of each load. Clearing it does not free a load that is already
    // waiting; that takes release().
    bool hold = false;
    // Tests wait for this to reach 1 before they call release(), because a signal emitted while
    // nobody is waiting for it is lost.
    int waiting = 0;
    std::optional<QList<ChatGroupSummary>> saved;
    // One entry for each save, with the ids exactly as they were handed over, repeats included.
    QList<QList<qint64>> stored;

    void release() { emit released(); }

signals:
    void released();
};

// The parameters are copied into the coroutine's frame, so the load can outlive the lambda that
// started it. The ScriptedPages object is only pointed to and has to outlive the load.
QCoro::Task<Page> scriptedLoad(ScriptedPages *pages, std::optional<QString> cursor)
{
    pages->asked.append(cursor.value_or(QStringLiteral("-")));
    if (pages->hold) {
        ++pages->waiting;
        co_await qCoro(pages, &ScriptedPages::released);
        --pages->waiting;
    }
    // The answer is taken after the wait, so an answer still in the list means its load has not
    // resumed. The list must not be empty here: a test has to supply an answer for each load it
    // allows to run.
    const auto answer = pages->answers.takeFirst();
    if (const auto *error = std::get_if<QString>(&answer))
        throw std::runtime_error(error->toStdString());
    co_return std::get<Page>(answer);
}

QCoro::Task<std::optional<QList<ChatGroupSummary>>> scriptedSaved(ScriptedPages *pages)
{
    co_return pages->saved;
}

QCoro::Task<> scriptedStore(ScriptedPages *pages, QList<ChatGroupSummary> groups)
{
    pages->stored.append(idsOf(groups));
    co_return;
}

class ChatGroupCollectionStateTest : public ::testing::Test
{
protected:
    ChatGroupCollectionSources sources()
    {
        // The lambdas copy this plain pointer and pass it to free coroutines. Had the lambdas been
        // coroutines themselves, their captures would live in the closure and could be gone when a
        // held load resumes.
        ScriptedPages *p = &pages;
        ChatGroupCollectionSources s;
        s.load = [p](std::optional<QString> cursor) { return scriptedLoad(p, std::move(cursor)); };
        s.readSaved = [p] { return scriptedSaved(p); };
        s.save = [p](QList<ChatGroupSummary> groups) {
            return scriptedStore(p, std::move(groups));
        };
        // Evaluated on each call, so the state sees the fixture's current value and not the one at
        // construction.
        s.savedPageIsBackground = [this] { return cacheActive; };
        return s;
    }

    static ChatGroupReloadOptions first()
    {
        ChatGroupReloadOptions o;
        o.restoreSaved = true;
        return o;
    }

    // Must stay above `state`: members are built in order and destroyed in reverse, so the script
    // exists before the state is made and is still there while the state is destroyed.
    ScriptedPages pages;
    bool cacheActive = true;
    std::unique_ptr<ChatGroupCollectionState> state =
        std::make_unique<ChatGroupCollectionState>(sources());
};

TEST_F(ChatGroupCollectionStateTest, TheSavedPageShowsFirstThenTheFreshOneReplacesAndIsKept)
{
    pages.saved = QList<ChatGroupSummary>{group(7), group(7), group(8)};
    pages.answers = {page({1, 2, 2, 3}, QStringLiteral("c1"))};
    pages.hold = true;
    auto loading = state->reload(first());
    // Once the load is held, the saved page is on show and the fresh one is not yet there. This is
    // the only moment at which the checks below can see that step.
    ASSERT_TRUE(waitUntil([&] { return (pages.waiting) == (1); }));
    EXPECT_EQ(idsOf(state->items()), (QList<qint64>{7, 8}));
    EXPECT_FALSE(state->isLoading());
    EXPECT_TRUE(state->isRefreshing());
    EXPECT_FALSE(state->showsRefreshProgress()); // quiet: the display cache is active

    pages.release();
    runTask(std::move(loading));
    EXPECT_EQ(idsOf(state->items()), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(state->hasMore());
    EXPECT_FALSE(state->isRefreshing());
    // The page is saved as it came, with 2 twice, while the shown list drops the repeat. Removing
    // repeats belongs to showing, so a saved page has to be cleared of them again when restored,
    // as {7, 7, 8} became {7, 8} above.
    EXPECT_EQ(pages.stored, (QList<QList<qint64>>{{1, 2, 2, 3}}));
}

TEST_F(ChatGroupCollectionStateTest, PagingAppendsOnlyNewGroupsAndEndsWithoutAUsableCursor)
{
    struct Case
    {
        const char *name;
        Page second;
        bool moreAfter;
    };
    const std::vector<Case> cases = {
        {"a next cursor", page({2, 3, 3, 4}, QStringLiteral("c2")), true},
        {"has more without a cursor", page({2, 3, 3, 4}, std::nullopt), false},
        {"has more with a blank cursor", page({2, 3, 3, 4}, QStringLiteral(" ")), false},
        {"the same cursor again", page({2, 3, 3, 4}, QStringLiteral("c1")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pages.asked.clear();
        // A new state for each case keeps the groups and cursor of the previous one out. The
        // script object is shared, which is why its journal is cleared too.
        state = std::make_unique<ChatGroupCollectionState>(sources());
        pages.answers = {page({1, 2}, QStringLiteral("c1"))};
        runTask(state->reload(first()));
        Page second = c.second;
        // page() turns hasMore off when there is no cursor. Setting it here makes each reply claim
        // more, so the cursor alone decides the outcome.
        second.hasMore = true;
        pages.answers = {second};
        runTask(state->loadMore());
        EXPECT_EQ(idsOf(state->items()), (QList<qint64>{1, 2, 3, 4}));
        EXPECT_EQ(state->hasMore(), c.moreAfter);
        EXPECT_EQ(pages.asked, (QStringList{"-", "c1"}));
        pages.answers = {page({5})};
        runTask(state->loadMore());
        // Only the first case may send a third request. In the others loadMore returns early and
        // the unused answer is overwritten by the next round's list.
        EXPECT_EQ(pages.asked.size(), c.moreAfter ? 3 : 2);
    }
}

TEST_F(ChatGroupCollectionStateTest, ANewTokenDuringAReloadRunsOneMoreReloadAPlainOneIsIgnored)
{
    pages.answers = {page({1})};
    runTask(state->reload(first()));
    pages.hold = true;
    // The first answer is for the held reload, the second for the one that the new token adds
    // after it.
    pages.answers = {page({1, 2}), page({1, 2, 3})};
    ChatGroupReloadOptions keep;
    keep.preserveContent = true;
    auto reloading = state->reload(keep);
    ASSERT_TRUE(waitUntil([&] { return (pages.waiting) == (1); }));
    EXPECT_TRUE(state->showsRefreshProgress()); // the user asked: shown
    // This returns while the first reload is still held, which shows that an ignored call does not
    // wait for the running one.
    runTask(state->reload(keep));               // ignored
    runTask(state->reloadForNewToken(true));    // queued
    // The two are the first load and the held reload; neither of the calls above has asked for
    // anything yet.
    EXPECT_EQ(pages.asked.size(), 2);
    // The hold has to end before the release: the queued reload starts afterwards, and with hold
    // still set it would wait for a release that never comes.
    pages.hold = false;
    pages.release();
    // Waiting for the first reload also covers the queued one, so the third request and its answer
    // can be checked straight away.
    runTask(std::move(reloading));
    EXPECT_EQ(pages.asked.size(), 3);
    EXPECT_EQ(idsOf(state->items()), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(state->isRefreshing());
}

TEST_F(ChatGroupCollectionStateTest, FailuresKeepWhatIsShownAndALateAnswerOfAGoneListChangesNothing)
{
    pages.answers = {QStringLiteral("down")};
    runTask(state->reload(first()));
    EXPECT_TRUE(state->hasError());
    EXPECT_TRUE(state->items().isEmpty());
    EXPECT_FALSE(state->isLoading());

    // The first answer serves the reload, which clears the earlier error. The text after it makes
    // the following loadMore fail.
    pages.answers = {page({1, 2}, QStringLiteral("c1")), QStringLiteral("down")};
    ChatGroupReloadOptions keep;
    keep.preserveContent = true;
    runTask(state->reload(keep));
    EXPECT_FALSE(state->hasError());
    // A failed further page is announced by a signal, once, and the two groups already loaded
    // stay.
    int failures = 0;
    QObject::connect(state.get(), &ChatGroupCollectionState::loadMoreFailed,
                     [&failures] { ++failures; });
    runTask(state->loadMore());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(idsOf(state->items()), (QList<qint64>{1, 2}));
    EXPECT_FALSE(state->isLoadingMore());

    pages.hold = true;
    pages.answers = {page({9})};
    auto reloading = state->reload(keep);
    ASSERT_TRUE(waitUntil([&] { return (pages.waiting) == (1); }));
    // The state is destroyed while its load is suspended. When the load resumes, the reload must
    // notice this and not touch the object.
    state.reset();
    pages.release();
    runTask(std::move(reloading));
    // The answer has been taken, so the load did resume after the state was gone and was not
    // merely left hanging.
    EXPECT_TRUE(pages.answers.isEmpty());
}

TEST_F(ChatGroupCollectionStateTest, AFilterThatHidesEveryGroupIsANoMatchNotAnEmptyList)
{
    EXPECT_FALSE(state->hasNoMatch());
    pages.answers = {page({1, 2})};
    runTask(state->reload(first()));
    state->setFilter([](const ChatGroupSummary &g) { return g.id == 2; });
    EXPECT_EQ(idsOf(state->visibleItems()), (QList<qint64>{2}));
    state->setFilter([](const ChatGroupSummary &) { return false; });
    EXPECT_TRUE(state->hasNoMatch());
    // With both groups removed nothing is loaded any more. The filter still rejects everything,
    // but the list is now simply empty, which is not a no-match.
    state->remove(1);
    state->remove(2);
    EXPECT_FALSE(state->hasNoMatch());
}

TEST(ChatGroupCollectionRules, ASearchFindsARemarkOrTheNameRecommendationsIgnoreRemarks)
{
    const QHash<QString, QString> remarks{{QStringLiteral("@TGS#1"), QStringLiteral("周末爬山")}};
    // The spaces around the provider id are deliberate: the remark is stored under "@TGS#1" and is
    // found only if the id is trimmed first.
    const ChatGroupSummary hike = group(1, "Hiking 小队", " @TGS#1 ");
    // A query of nothing but spaces is no filter and matches. "HIKING" below shows that the name
    // still counts when a remark hides it, and that case is ignored.
    EXPECT_TRUE(chatGroupMatchesQuery(hike, QStringLiteral("  "), remarks));
    EXPECT_TRUE(chatGroupMatchesQuery(hike, QStringLiteral(" 爬山 "), remarks));
    EXPECT_TRUE(chatGroupMatchesQuery(hike, QStringLiteral("HIKING"), remarks));
    EXPECT_FALSE(chatGroupMatchesQuery(hike, QStringLiteral("咖啡"), remarks));
    EXPECT_EQ(chatGroupCollectionTitle(hike, ChatGroupCollectionMode::joined, remarks),
              QStringLiteral("周末爬山"));
    EXPECT_EQ(chatGroupCollectionTitle(hike, ChatGroupCollectionMode::recommended, remarks),
              QStringLiteral("Hiking 小队"));
}

TEST(ChatGroupCollectionRules, RolesAndTheMetaLine)
{
    EXPECT_EQ(chatGroupRoleLabel(QStringLiteral("unknown")), QStringLiteral("待同步"));
    EXPECT_EQ(chatGroupRoleLabel(QStringLiteral("owner")), QStringLiteral("群主"));
    EXPECT_EQ(chatGroupRoleLabel(QStringLiteral("admin")), QStringLiteral("管理员"));
    EXPECT_EQ(chatGroupRoleLabel(QStringLiteral("member")), QStringLiteral("成员"));
    ChatGroupSummary g = group(1);
    g.memberCount = 12;
    // Without a join time the second half of the line is left out, along with its separator.
    EXPECT_EQ(chatGroupSummaryMeta(g), QStringLiteral("成员：12"));
    g.joinedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5)); // local time
    EXPECT_EQ(chatGroupSummaryMeta(g), QStringLiteral("成员：12 · 加入：03-07 09:05"));
}

// The active-groups loader against the loopback service, in a container with
// the session of user 42.
class ActiveGroupsTest : public ImRestTest
{
protected:
    static inline const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

    static nlohmann::json summary(qint64 id, const char *membership, const char *imId = "")
    {
        return {{"id", id},
                {"name", "群"},
                {"group_status", "active"},
                {"my_status", membership},
                {"provider_group_id", imId}};
    }
    // A null `next` gives a JSON null cursor and has_more false, so one argument decides whether
    // the page is the last.
    static FakeReply pageOf(nlohmann::json items, const char *next)
    {
        return FakeReply::envelope({{"items", items},
                                    {"next_cursor", next ? nlohmann::json(next) : nlohmann::json()},
                                    {"has_more", next != nullptr}});
    }

    ProviderContainer container{{
        sessionIdentityProvider.overrideWithValue(SessionIdentity{1, QStringLiteral("42")}),
        chatGroupRepositoryProvider.overrideWithValue(std::shared_ptr<ChatGroupRepository>(
            std::make_shared<NetworkChatGroupRepository>(client, nullptr))),
    }};
    ChatGroupMembershipProfileRefreshes &markers()
    {
        return container.read(chatGroupMembershipProfileRefreshesProvider.notifier());
    }
    // Each call makes a new object, so two markers with the same id and text are still different
    // pointers. The newer-marker test depends on that.
    static ChatGroupSummaryRef marker(qint64 id, const char *imId)
    {
        return std::make_shared<const ChatGroupSummary>(group(id, "新", imId));
    }
};

TEST_F(ActiveGroupsTest, PagesThatKeepNothingAreFollowedAtMostEightTimes)
{
    // Each page holds only a group the user has left, so none yields a result and the loader goes
    // on. Twelve are queued so that the loader's own limit stops it, not the end of the data.
    for (int i = 0; i < 12; ++i)
        server.enqueue("GET", kMine,
                       pageOf(nlohmann::json::array({summary(i, "left")}),
                              QString::number(i + 1).toUtf8().constData()));
    const Page result = runTask(fetchActiveChatGroups(&container, std::nullopt, true));
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_EQ(server.count("GET", kMine), 1 + kActiveGroupExtraRequests);
    // Page i + 1 carries the cursor i + 1. One request plus eight extra ones end on the ninth
    // page, so the caller gets "9" and can go on from there.
    EXPECT_EQ(result.nextCursor, QStringLiteral("9"));
    EXPECT_EQ(server.requests().at(0).query.queryItemValue("managed_only"), "true");
    EXPECT_EQ(server.requests().at(1).query.queryItemValue("cursor"), "1");
}

TEST_F(ActiveGroupsTest, AnActivePageStopsTheSearchAndOnlyItsOwnMarkersAreDropped)
{
    // This page keeps nothing and is followed. The next one keeps groups 2 and 4, which ends the
    // search.
    server.enqueue("GET", kMine, pageOf(nlohmann::json::array({summary(1, "left")}), "c1"));
    server.enqueue(
        "GET", kMine,
        pageOf(nlohmann::json::array({summary(2, "active", " @g2 "), summary(3, "pending", "@g3"),
                                      summary(4, "active", "@g4")}),
               nullptr));
    markers().cache(marker(2, "@g2"));
    markers().cache(marker(3, "@g3"));
    markers().cache(marker(5, "@g5"));
    const Page result = runTask(fetchActiveChatGroups(&container, std::nullopt, false));
    EXPECT_EQ(idsOf(result.items), (QList<qint64>{2, 4}));
    EXPECT_FALSE(result.hasMore);
    const auto left = container.read(chatGroupMembershipProfileRefreshesProvider);
    // Group 2 came back with " @g2 " and its marker is stored under "@g2", so the id is trimmed
    // before the marker is dropped.
    EXPECT_FALSE(left.contains(QStringLiteral("@g2")));
    EXPECT_TRUE(left.contains(QStringLiteral("@g3"))); // not kept: stays
    EXPECT_TRUE(left.contains(QStringLiteral("@g5")));
}

TEST_F(ActiveGroupsTest, ASignOutOrANewerMarkerDuringTheLoadKeepsTheMarkers)
{
    for (const bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "signing out" : "newer marker");
        // Both rounds share one container, so the barrier and the markers left by the previous
        // round have to be reset first.
        container.read(sessionTerminationBarrierProvider.notifier()).setState(false);
        markers().clear();
        server.on("GET", kMine, FakeReply::held());
        markers().cache(marker(2, "@g2"));
        auto loading = fetchActiveChatGroups(&container, std::nullopt, false);
        // The request must have reached the server before the barrier or the marker changes, so
        // that the change falls in the middle of the load.
        ASSERT_TRUE(waitUntil([&] { return (server.heldCount()) == (1); }));
        const ChatGroupSummaryRef newer = marker(2, "@g2");
        if (signOut)
            container.read(sessionTerminationBarrierProvider.notifier()).setState(true);
        else
            markers().cache(newer);
        // The reply lists group 2 as active, which would drop its marker in an undisturbed load.
        // Only the change made meanwhile keeps it.
        server.release(pageOf(nlohmann::json::array({summary(2, "active", "@g2")}), nullptr));
        runTask(std::move(loading));
        const auto left = container.read(chatGroupMembershipProfileRefreshesProvider);
        ASSERT_TRUE(left.contains(QStringLiteral("@g2")));
        if (!signOut) {
            // This compares pointers, so it shows that the newer marker itself is still there and
            // not the first one with the same content.
            EXPECT_EQ(left.value(QStringLiteral("@g2")), newer);
        }
    }
}

} // namespace

#include "chat_group_collection_state_test.moc"
