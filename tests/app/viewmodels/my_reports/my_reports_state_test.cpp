// "我的举报" without widgets: merging pages by id in place, a reload
// overtaking "加载更多", an account switch freezing the list, and what each
// failure leaves on screen.
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/session/session_store.h"
#include "app/viewmodels/my_reports/my_reports_state.h"
#include "app/viewmodels/my_reports/report_record_provider.h"
#include "scripted_report_status_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/unanswered_calls_end.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;

namespace {

// Reduces records to their ids, so one comparison checks both which records are listed and in what
// order.
QList<qint64> idsOf(const QList<ReportRecord> &records)
{
    QList<qint64> ids;
    for (const ReportRecord &record : records)
        ids.append(record.id);
    return ids;
}

// The type is the same for each error built here, so the cases below differ only in the status
// code stored in the details and in the message.
ApiException apiError(int status, const QString &message)
{
    ApiException::Details details;
    details.statusCode = status;
    return ApiException(ApiExceptionType::business, message, details);
}

// Members are destroyed in reverse order of declaration: the state goes before the container it
// was built from, and both go before the repository that the container's override reads through
// this fixture.
class MyReportsStateTest : public ::testing::Test
{
protected:
    // Shared with the container through the override below, so the test can answer by index the
    // very calls the state makes.
    std::shared_ptr<ScriptedReportStatusRepository> repository =
        std::make_shared<ScriptedReportStatusRepository>();
    test::UnansweredCallsEnd<ScriptedReportStatusRepository> unanswered{repository};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("7")})),
            reportStatusRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<ReportStatusRepository>(repository);
            }),
        });
    std::unique_ptr<MyReportsState> state = std::make_unique<MyReportsState>(*container);

    void switchAccount()
    {
        // Replaces the a1/r1/7 session that the container started with by a2/r2/8; only entry_home
        // stays the same.
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        QStringLiteral("8"), SessionStore::Persist::No);
    }
};

// Page one holds 3 and 2, page two holds 2 and 1. The second copy of 2 replaces the first where it
// stands, which gives 3, 2, 1 and not 3, 2, 2, 1.
TEST_F(MyReportsStateTest, ARepeatedIdTakesTheEarlierOnesPlace)
{
    TaskProbe<void> first(state->reload());
    ASSERT_EQ(repository->cursors.size(), 1);
    EXPECT_EQ(repository->cursors[0], std::nullopt);
    EXPECT_TRUE(state->isLoading());
    repository->answerPage(0, reportPage({3, 2}, true, QStringLiteral("c1")));
    ASSERT_TRUE(first.done());

    TaskProbe<void> more(state->loadMore());
    // Runs while the first loadMore() still waits for its answer. It has to finish without a
    // request of its own, so the cursor count stays at 2.
    runTask(state->loadMore());
    ASSERT_EQ(repository->cursors.size(), 2) << "one page at a time";
    EXPECT_EQ(repository->cursors[1], QStringLiteral("c1"));
    CursorPage<ReportRecord> second = reportPage({2, 1});
    // reportPage() fills in "pending", so a different status shows which copy of record 2 the list
    // kept.
    second.items[0].status = QStringLiteral("accepted");
    repository->answerPage(1, second);
    ASSERT_TRUE(more.done());
    EXPECT_EQ(idsOf(state->records()), (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(state->records()[1].status, QStringLiteral("accepted"));
    EXPECT_FALSE(state->hasMore());

    // The second page was built with the defaults, no further page and no cursor, so this call has
    // nothing to ask for.
    runTask(state->loadMore());
    EXPECT_EQ(repository->cursors.size(), 2) << "nothing more to load";
}

// Call 0 is the first page, call 1 the load-more and call 2 the reload that overtakes it.
TEST_F(MyReportsStateTest, APullDuringLoadMoreDropsTheOlderAnswer)
{
    TaskProbe<void> first(state->reload());
    repository->answerPage(0, reportPage({5, 4}, true, QStringLiteral("c1")));
    TaskProbe<void> more(state->loadMore());
    TaskProbe<void> pull(state->reload());
    EXPECT_TRUE(state->records().isEmpty()) << "a reload starts from nothing";
    ASSERT_EQ(repository->cursors.size(), 3);
    EXPECT_EQ(repository->cursors[2], std::nullopt);

    // Answered in reverse on purpose: the older page arrives when the new list is already
    // complete. If it were merged, the list would read 6, 5, 3, 2.
    repository->answerPage(2, reportPage({6, 5}, false));
    repository->answerPage(1, reportPage({3, 2}, false));
    ASSERT_TRUE(more.done());
    ASSERT_TRUE(pull.done());
    EXPECT_EQ(idsOf(state->records()), (QList<qint64>{6, 5}));
    EXPECT_FALSE(state->isLoading());
}

TEST_F(MyReportsStateTest, AnAccountSwitchFreezesTheListAndLoadsNothingMore)
{
    TaskProbe<void> first(state->reload());
    int changes = 0;
    // Connected after reload() was called, so only signals sent from the switch onwards are
    // counted.
    QObject::connect(state.get(), &MyReportsState::changed, [&] { ++changes; });
    switchAccount();
    EXPECT_TRUE(state->identityChanged());
    EXPECT_GT(changes, 0) << "the page learns of it at once";
    // This answer belongs to the account that asked before the switch. Its record is dropped, yet
    // the task must still finish and the loading flag must fall.
    repository->answerPage(0, reportPage({1}, true, QStringLiteral("c1")));
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(state->records().isEmpty());
    EXPECT_FALSE(state->isLoading());

    runTask(state->reload());
    EXPECT_EQ(repository->cursors.size(), 1) << "another account's list is never asked for";
}

// Statuses 403 and 404 clear the list; a 500 and the two non-API errors keep it. API errors show
// their own message, while the others share one general text.
TEST_F(MyReportsStateTest, ARefusalEmptiesTheListAndOtherFailuresKeepIt)
{
    struct Case
    {
        const char *what;
        // An exception_ptr lets one table hold three unrelated exception types.
        std::exception_ptr error;
        bool cleared;
        const char *text;
    };
    const Case cases[] = {
        {"403", std::make_exception_ptr(apiError(403, QStringLiteral("暂无权限查看举报记录"))),
         true, "暂无权限查看举报记录"},
        {"404", std::make_exception_ptr(apiError(404, QStringLiteral("资源不存在"))), true,
         "资源不存在"},
        {"another API failure", std::make_exception_ptr(apiError(500, QStringLiteral("服务繁忙"))),
         false, "服务繁忙"},
        {"a record it cannot read",
         std::make_exception_ptr(FormatException(QStringLiteral("举报记录缺少有效的编号"))), false,
         "举报记录加载失败，请重试"},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), false,
         "举报记录加载失败，请重试"},
    };
    // One state serves all the cases, so call indexes keep growing: the first case uses calls 0
    // and 1, the second 2 and 3. Taking the size minus one addresses the latest call.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskProbe<void> reload(state->reload());
        repository->answerPage(repository->cursors.size() - 1,
                               reportPage({1, 2}, true, QStringLiteral("c1")));
        // The failure strikes loadMore() and not reload(), because a reload empties the list
        // itself and would leave nothing to keep or clear.
        TaskProbe<void> more(state->loadMore());
        repository->failPage(repository->cursors.size() - 1, c.error);
        ASSERT_TRUE(more.done());
        EXPECT_EQ(state->errorText(), QString::fromUtf8(c.text));
        EXPECT_EQ(state->records().isEmpty(), c.cleared);
        EXPECT_FALSE(state->isLoading());
    }
    // The last case left an error text behind. It must be gone while this request is still
    // unanswered.
    TaskProbe<void> retry(state->reload());
    EXPECT_TRUE(state->errorText().isEmpty()) << "a new load clears the error";
}

TEST_F(MyReportsStateTest, AnswersAfterTheStateWentAreDropped)
{
    TaskProbe<void> first(state->reload());
    // Destroys the state while its reload is suspended; the answer that follows must let the task
    // finish without the state.
    state.reset();
    repository->answerPage(0, reportPage({1}));
    EXPECT_TRUE(first.done());
}

TEST(ReportReasonLabel, TheModerationTableWithItsFallback)
{
    // An empty code and an unknown one get the same label as "other".
    const std::pair<const char *, const char *> cases[] = {
        {"spam", "垃圾广告"},           {"copyright", "侵犯版权"},
        {"privacy_violation", "侵犯隐私"}, {"platform_policy", "违反平台规则"},
        {"other", "其他原因"},          {"", "其他原因"},
        {"made_up", "其他原因"},
    };
    for (const auto &[code, label] : cases)
        EXPECT_EQ(reportReasonLabel(QString::fromUtf8(code)), QString::fromUtf8(label)) << code;
}

} // namespace
