/*
 * Checks the registry that runs the steps of an account change. Steps join a phase with a rank,
 * and calling the phase runs them from the lowest rank up. The steps here write to a journal, so a
 * test can compare the order and see which ones ran.
 */
#include "app/session/account_state_registry.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Being a coroutine, it keeps the throw inside the task, so the failure shows when the task is
// awaited and not when the step is called.
QCoro::Task<> note(QStringList *journal, QString event, bool fail)
{
    journal->append(event);
    if (fail)
        throw std::runtime_error("step failed");
    co_return;
}

AccountStateRegistry::Step step(QStringList *journal, const char *event, bool fail = false)
{
    // Captures by value because the registry keeps the step after step() has returned; the journal
    // itself must outlive the registry's use of it.
    return [journal, event = QString::fromLatin1(event), fail](Ref) {
        return note(journal, event, fail);
    };
}

} // namespace

TEST(AccountStateRegistry, StepsRunByRankWhoeverJoinedFirst)
{
    QStringList journal;
    AccountStateRegistry registry;
    registry.addInvalidation(700, [&](const Ref &) { journal.append("home"); });
    registry.addInvalidation(100, [&](const Ref &) { journal.append("mine"); });
    registry.addInvalidation(700, [&](const Ref &) { journal.append("home, joined later"); });
    registry.addInvalidation(200, [&](const Ref &) { journal.append("mine refresh"); });
    registry.invalidateAccountState(Ref());
    EXPECT_EQ(journal, (QStringList{"mine", "mine refresh", "home", "home, joined later"}))
        << "equal ranks keep the order they joined in";

    journal.clear();
    registry.addPushCleanup(300, step(&journal, "push b"));
    registry.addPushCleanup(100, step(&journal, "push a"));
    runTask(registry.cleanPush(Ref()));
    EXPECT_EQ(journal, (QStringList{"push a", "push b"}));
}

TEST(AccountStateRegistry, EachCacheGetsTheAccountIdInItsOwnForm)
{
    QStringList journal;
    AccountStateRegistry registry;
    registry.addTextCacheClearing(
        700, [&](Ref, QString id) { return note(&journal, QStringLiteral("text ") + id, false); });
    // Adding 1 shows that the id arrives as a number: 41 becomes 42, while the text form stays 41.
    registry.addNumberCacheClearing(200, [&](Ref, qint64 id) {
        return note(&journal, QStringLiteral("number ") + QString::number(id + 1), false);
    });
    // Both kinds come back in one list ordered by rank, so the number step at 200 is ahead of the
    // text step at 700 although it joined later.
    for (QCoro::Task<> &clearing : registry.startCacheClearings(Ref(), 41))
        runTask(std::move(clearing));
    EXPECT_EQ(journal, (QStringList{"number 42", "text 41"}));
}

TEST(AccountStateRegistry, EveryStepOfAPhaseRunsAndTheFirstFailureIsThePhases)
{
    QStringList journal;
    AccountStateRegistry registry;
    registry.addNotificationCleanup(100, step(&journal, "first", true));
    registry.addNotificationCleanup(200, step(&journal, "second", true));
    // Runs after two failures, so an error must be held back until the phase has gone through its
    // steps.
    registry.addNotificationCleanup(300, step(&journal, "third"));
    EXPECT_THROW(runTask(registry.cleanNotifications(Ref())), std::runtime_error);
    EXPECT_EQ(journal, (QStringList{"first", "second", "third"}));

    journal.clear();
    EXPECT_NO_THROW(runTask(registry.disconnectIm(Ref()))) << "an empty phase completes at once";
    EXPECT_NO_THROW(runTask(registry.cleanPush(Ref())));
    EXPECT_TRUE(registry.startCacheClearings(Ref(), 42).empty());
    EXPECT_TRUE(journal.isEmpty());
}
