/*
 * Drives a state object that keeps two community lists, created and joined, against a scripted
 * fetch instead of a server. A test queues answers per role, starts a reload or a next page, then
 * checks the lists, the flags and the requests made. With the hold switch on, fetches park on a
 * signal until released, which lets a test look at the state mid-load or overlap two reloads. An
 * empty answer makes the fetch throw, as a failed request would.
 */
#include "app/viewmodels/mine_collection/mine_communities_state.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Page = CursorPage<CommunitySummary>;

// Has-more is derived from the cursor, so a page built here cannot claim more without naming where
// to go on.
Page page(QList<qint64> ids, std::optional<QString> next = std::nullopt)
{
    Page p;
    for (qint64 id : ids) {
        CommunitySummary c;
        c.id = id;
        p.items.append(c);
    }
    p.nextCursor = next;
    p.hasMore = next.has_value();
    return p;
}

QList<qint64> idsOf(const QList<CommunitySummary> &list)
{
    QList<qint64> ids;
    for (const CommunitySummary &c : list)
        ids.append(c.id);
    return ids;
}

// Answers per role, held until released; the requests as "role:cursor".
class ScriptedCommunities : public QObject
{
    Q_OBJECT
public:
    QStringList asked;
    QHash<QString, QList<std::optional<Page>>> answers; // none fails
    bool hold = false;
    int waiting = 0;

    void release() { emit released(); }

signals:
    void released();
};

// The role and cursor are taken by value because the coroutine may suspend; a reference could
// dangle once the caller returns.
QCoro::Task<Page> scriptedFetch(ScriptedCommunities *s, QString role, std::optional<QString> cursor)
{
    s->asked.append(role + QLatin1Char(':') + cursor.value_or(QStringLiteral("-")));
    if (s->hold) {
        ++s->waiting;
        co_await qCoro(s, &ScriptedCommunities::released);
        --s->waiting;
    }
    // Taken on resuming, not on asking, so held fetches get answers in the order they wake. Each
    // fetch needs a queued answer, since takeFirst must not run on an empty list.
    const std::optional<Page> answer = s->answers[role].takeFirst();
    if (!answer)
        throw std::runtime_error("断网");
    co_return *answer;
}

class MineCommunitiesStateTest : public ::testing::Test
{
protected:
    std::unique_ptr<MineCommunitiesState> make()
    {
        ScriptedCommunities *s = &script;
        return std::make_unique<MineCommunitiesState>(
            [s](QString role, std::optional<QString> cursor) {
                return scriptedFetch(s, std::move(role), std::move(cursor));
            });
    }

    ScriptedCommunities script;
};

TEST_F(MineCommunitiesStateTest, BothListsAreAskedForBeforeEitherAnswers)
{
    auto state = make();
    script.hold = true;
    script.answers[QStringLiteral("created")] = {page({1, 2, 1}, QStringLiteral("c1"))};
    script.answers[QStringLiteral("joined")] = {page({2, 3, 3})};
    auto loading = state->reload();
    ASSERT_TRUE(waitUntil([&] { return script.waiting == 2; }));
    EXPECT_EQ(script.asked, (QStringList{"created:-", "joined:-"}));
    EXPECT_TRUE(state->isLoading());
    script.hold = false;
    script.release();
    runTask(std::move(loading));
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(idsOf(state->created()), (QList<qint64>{1, 2}));
    EXPECT_EQ(idsOf(state->joined()), (QList<qint64>{2, 3}));
    // Community 2 is in both lists, so the joined list to show leaves it out and only 3 remains.
    EXPECT_EQ(idsOf(state->joinedShown()), QList<qint64>{3})
        << "created ones show once, as created";
    EXPECT_TRUE(state->hasMore());
}

TEST_F(MineCommunitiesStateTest, PagingAsksOnlyTheListWithMoreAndAppendsNewIds)
{
    auto state = make();
    script.answers[QStringLiteral("created")] = {page({1}, QStringLiteral("c1")),
                                                 page({1, 4}, QStringLiteral("c2")), std::nullopt};
    // The joined page names no cursor, so paging must leave that role alone; a second request for
    // it would find no answer queued.
    script.answers[QStringLiteral("joined")] = {page({2})};
    runTask(state->reload());
    runTask(state->loadMore());
    EXPECT_EQ(script.asked, (QStringList{"created:-", "joined:-", "created:c1"}));
    EXPECT_EQ(idsOf(state->created()), (QList<qint64>{1, 4}));
    EXPECT_TRUE(state->hasMore());

    QSignalSpy failures(state.get(), &MineCommunitiesState::loadMoreFailed);
    runTask(state->loadMore());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(idsOf(state->created()), (QList<qint64>{1, 4}));
    EXPECT_FALSE(state->isLoadingMore());
}

TEST_F(MineCommunitiesStateTest, AFailureKeepsTheListsAndALateAnswerOfAnOlderReloadIsDropped)
{
    auto state = make();
    script.answers[QStringLiteral("created")] = {page({1}), std::nullopt};
    script.answers[QStringLiteral("joined")] = {page({2}), page({9})};
    runTask(state->reload());
    runTask(state->reload());
    EXPECT_TRUE(state->hasError());
    EXPECT_EQ(idsOf(state->created()), QList<qint64>{1});
    // The joined request did succeed with 9, yet its result is not used: one failed role keeps
    // both lists as they were.
    EXPECT_EQ(idsOf(state->joined()), QList<qint64>{2});

    script.hold = true;
    // The older reload wakes first and takes 5, leaving 6 for the newer one, whose result must be
    // the one that stays.
    script.answers[QStringLiteral("created")] = {page({5}), page({6})};
    script.answers[QStringLiteral("joined")] = {page({}), page({})};
    auto older = state->reload();
    ASSERT_TRUE(waitUntil([&] { return script.waiting == 2; }));
    auto newer = state->reload();
    ASSERT_TRUE(waitUntil([&] { return script.waiting == 4; }));
    script.hold = false;
    script.release();
    runTask(std::move(older));
    runTask(std::move(newer));
    EXPECT_EQ(idsOf(state->created()), QList<qint64>{6});
    EXPECT_FALSE(state->hasError());
}

} // namespace

#include "mine_communities_state_test.moc"
