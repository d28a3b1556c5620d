/*
 * Drives the state of one moderation case through loading, deciding and failing, with a scripted
 * repository and a fake reason sheet in place of the service and the user. Building the fixture's
 * state issues the first read, which `loaded()` then answers. A decision is suspended twice:
 * `submit` first waits for the sheet, and after `ui.answer` it waits for the repository's reply.
 * The tests stop it at either point to check the flags, the request sent and what a session change
 * in between does to the outcome.
 */
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/community_report_tasks/community_report_task_state.h"
#include "report_task_world.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;

namespace {

// Without a note the reason carries nullopt, and the decision test expects the repository to
// receive exactly that, not an empty string.
CommunityModerationReason reason(const char *code, std::optional<QString> note = std::nullopt)
{
    return {QString::fromLatin1(code), std::move(note)};
}

class CommunityReportTaskStateTest : public ::testing::Test
{
protected:
    ReportTaskWorld world;
    FakeReportTaskUi ui;
    // Declared after `world` and `ui` because it is built from both; members are destroyed in
    // reverse order, so the state goes before them. 12 is the community and 15 the case, as the
    // recorded read shows.
    std::unique_ptr<CommunityReportTaskState> state =
        std::make_unique<CommunityReportTaskState>(*world.container, ui, 12, 15);
    ScriptedModerationRepository &repository = *world.repository;

    // Answers the newest read, so one must be outstanding. A failing ASSERT here leaves this
    // helper but not the calling test.
    void loaded(ModerationCase c = moderationCase(15))
    {
        repository.answerTask(repository.taskReads.size() - 1, std::move(c));
        ASSERT_TRUE(state->shownCase().has_value());
    }
    // Starts a decision and answers its sheet.
    TaskProbe<void> decide(const char *action, std::optional<CommunityModerationReason> given)
    {
        // The probe has to start `submit` before the answer is given, since the fake has no sheet
        // to answer until `askReason` has been called. On return the decision may still be waiting
        // for the repository.
        TaskProbe<void> probe(state->submit(QString::fromLatin1(action)));
        ui.answer(std::move(given));
        return probe;
    }
};

TEST_F(CommunityReportTaskStateTest, LoadsTheCaseAndSaysWhyItCouldNot)
{
    ASSERT_EQ(repository.taskReads.size(), 1);
    EXPECT_EQ(repository.taskReads[0], std::make_pair(qint64(12), qint64(15)));
    EXPECT_TRUE(state->loading());
    loaded();
    EXPECT_FALSE(state->loading());

    struct Case
    {
        const char *what;
        std::exception_ptr error;
        const char *text;
    };
    // An ApiException's own message is shown word for word, while the text of any other exception
    // ("x" here) is replaced by a fixed one.
    const Case cases[] = {
        {"an API failure",
         std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("举报记录不存在"))),
         "举报记录不存在"},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), "详情加载失败，请重试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskProbe<void> reload(state->reload());
        repository.failTask(repository.taskReads.size() - 1, c.error);
        ASSERT_TRUE(reload.done());
        EXPECT_FALSE(state->shownCase().has_value()) << "a failed read shows no stale case";
        EXPECT_EQ(state->error(), QString::fromUtf8(c.text));
    }
}

TEST_F(CommunityReportTaskStateTest, ADecisionSendsTheReasonAndShowsTheUpdatedCase)
{
    loaded();
    TaskProbe<void> decision = decide("refer", reason("spam"));
    EXPECT_EQ(ui.askedHide, QList<bool>{false});
    EXPECT_TRUE(state->submitting());
    ASSERT_EQ(repository.submissions.size(), 1);
    const ScriptedModerationRepository::WriteCall &sent = repository.submissions[0];
    EXPECT_EQ(sent.communityId, 12);
    EXPECT_EQ(sent.id, 15);
    EXPECT_EQ(sent.kind, "refer");
    EXPECT_EQ(sent.reasonCode, "spam");
    EXPECT_EQ(sent.reasonNote, std::nullopt);
    EXPECT_EQ(sent.idempotencyKey.size(), 36);

    // No read is answered after this point, so the status checked below can come only from this
    // reply.
    repository.answerSubmission(0, moderationCase(15, "platform_pending", false));
    ASSERT_TRUE(decision.done());
    EXPECT_FALSE(state->submitting());
    EXPECT_EQ(state->shownCase()->status, "platform_pending");
    EXPECT_EQ(ui.toasts, QStringList{"success:已提交平台审核"});

    // This can finish because `submit` returns before it opens a sheet; an opened one would wait
    // for an answer that nobody gives.
    runTask(state->submit(QStringLiteral("hide")));
    EXPECT_EQ(ui.askedHide.size(), 1) << "a case with the platform cannot be decided again";
}

TEST_F(CommunityReportTaskStateTest, ARetryOfTheSameDecisionKeepsItsKey)
{
    loaded();
    TaskProbe<void> first = decide("hide", reason("other", QStringLiteral("刷屏")));
    EXPECT_EQ(ui.askedHide, QList<bool>{true});
    // The outcome is unknown here, unlike a refusal, so the toast asks for a refresh. The key of
    // this call is the one that each row below is compared with.
    repository.failSubmission(0, std::make_exception_ptr(std::runtime_error("lost")));
    ASSERT_TRUE(first.done());
    EXPECT_EQ(ui.toasts, QStringList{"error:提交结果未确认，请刷新查看后重试"});
    EXPECT_FALSE(state->submitting());

    struct Case
    {
        const char *what;
        const char *action;
        CommunityModerationReason given;
        bool sameKey;
    };
    // The first row repeats the failed decision and must reuse its key. The other rows differ from
    // it in action, note or reason, and each such change needs a new key.
    const Case cases[] = {
        {"the same decision", "hide", reason("other", QStringLiteral("刷屏")), true},
        {"the other action", "refer", reason("other", QStringLiteral("刷屏")), false},
        {"another note", "hide", reason("other", QStringLiteral("广告")), false},
        {"another reason", "hide", reason("spam"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskProbe<void> retry = decide(c.action, c.given);
        // Taken after `decide`, which adds the submission, so the index points at this row's own
        // call.
        const qsizetype call = repository.submissions.size() - 1;
        EXPECT_EQ(repository.submissions[call].idempotencyKey == repository.submissions[0].idempotencyKey,
                  c.sameKey);
        repository.failSubmission(call, std::make_exception_ptr(ApiException(
                                            ApiExceptionType::business, QStringLiteral("处理过于频繁"))));
        ASSERT_TRUE(retry.done());
        EXPECT_EQ(ui.toasts.last(), "error:处理过于频繁");
    }
}

TEST_F(CommunityReportTaskStateTest, NothingIsSentWhenTheSheetIsDismissedOrTheSessionMoved)
{
    loaded();
    TaskProbe<void> dismissed = decide("hide", std::nullopt);
    ASSERT_TRUE(dismissed.done());
    EXPECT_FALSE(state->submitting());

    // This decision is left waiting at its sheet. The next `submit` has to return without opening
    // another, so the count stays at two: the dismissed sheet and this one.
    TaskProbe<void> moved(state->submit(QStringLiteral("refer")));
    runTask(state->submit(QStringLiteral("refer")));
    EXPECT_EQ(ui.askedHide.size(), 2) << "a second decision waits for the first";
    // The account changes while the sheet is open, so the reason is given under a session other
    // than the one that asked.
    world.switchAccount();
    EXPECT_TRUE(state->sessionChanged());
    ui.answer(reason("spam"));
    ASSERT_TRUE(moved.done());
    EXPECT_TRUE(repository.submissions.isEmpty());
    EXPECT_TRUE(ui.toasts.isEmpty());
}

TEST_F(CommunityReportTaskStateTest, AnAnswerForAnotherSessionIsDropped)
{
    loaded();
    TaskProbe<void> decision = decide("hide", reason("spam"));
    // The request has already gone out here, so it is the reply that must be ignored: the case
    // stays "pending" as `loaded()` gave it, and no toast appears.
    world.switchAccount();
    repository.answerSubmission(0, moderationCase(15, "platform_pending", false));
    ASSERT_TRUE(decision.done());
    EXPECT_EQ(state->shownCase()->status, "pending");
    EXPECT_TRUE(ui.toasts.isEmpty());
}

} // namespace
