/*
 * Runs the report task list and the case detail page under a real router, with repository answers
 * scripted by the test and time moved by hand. A test pushes a location, lets the page start its
 * read, answers that read by its index in the order of calls, and settles again before looking at
 * widgets. The repository's records of reads and submissions show what the pages asked for. The
 * fixture shares one container, clock and repository between both pages, so an action on the
 * detail page can be followed back to the list beneath it.
 */
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/moderation/community_report_task_card.h"
#include "app/components/moderation/moderation_timeline.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/community_report_tasks/community_report_task_detail_page.h"
#include "app/pages/community_report_tasks/community_report_tasks_page.h"
#include "app/pages/community_report_tasks/report_task_list.h"
#include "app/pages/community_report_tasks/report_task_row_widget.h"
#include "app/viewmodels/community_report_tasks/community_report_task_state.h"
#include "app/viewmodels/community_report_tasks/community_report_tasks_state.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/community_report_tasks/report_task_world.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Builds a 403 of the business type. The list shows the message of such an error as it is, so the
// text passed in is the text to expect on screen.
ApiException refused(const QString &message)
{
    ApiException::Details details;
    details.statusCode = 403;
    return ApiException(ApiExceptionType::business, message, details);
}

// Fills the readable fields on top of the plain case from the world's helper. Titles and previews
// hold Chinese text and are read as UTF-8, while the reason code is plain ASCII. The creation time
// is fixed, which keeps the snapshots from changing with the day.
ModerationCase describedCase(qint64 id, const char *status, const char *title,
                             const char *preview, const char *reasonCode, bool canSubmit)
{
    ModerationCase c = moderationCase(id, status, canSubmit);
    c.title = QString::fromUtf8(title);
    c.contentPreview = QString::fromUtf8(preview);
    c.reasonCode = QString::fromLatin1(reasonCode);
    c.createdAt = QDateTime(QDate(2026, 3, 5), QTime(8, 7));
    return c;
}

// The two pages under a router of their own, on a scripted repository.
class ReportTasksScreen : public ::testing::Test
{
protected:
    ReportTaskWorld world;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<QWidget> window;
    Router *router = nullptr;
    // Refers into world, so world has to stay declared before it, and the repository must not be
    // swapped for another object during a test.
    ScriptedModerationRepository &repository = *world.repository;

    void SetUp() override
    {
        // The theme goes on before any widget exists, so the pages are built with the app's look
        // from the start.
        applyAppTheme();
        world.container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("7")})),
            communityModerationRepositoryProvider.overrideWith([this](Ref &) {
                // The provider deals in the interface, but the pointer shares the scripted object,
                // so answers given through the fixture reach the pages.
                return std::static_pointer_cast<CommunityModerationRepository>(world.repository);
            }),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        });
        // The route builders capture this pointer by value. The world keeps ownership, so the
        // container must live as long as a route can still be built.
        ProviderContainer *container = world.container.get();
        RouterConfig config;
        // Starting at home leaves a page beneath the list, so the tests reach the list by a push,
        // as a visit from elsewhere in the app would.
        config.initialLocation = QStringLiteral("/home");
        config.routes = {
            Route{.path = QStringLiteral("/home"),
                  .builder = [](const RouteState &) { return new QLabel(QStringLiteral("首页")); }},
            Route{.path = QStringLiteral("/communities/:community_id/report-tasks"),
                  .builder =
                      [container](const RouteState &state) {
                          return new CommunityReportTasksPage(
                              *container,
                              state.pathParameter(QStringLiteral("community_id"))->toLongLong());
                      }},
            Route{.path = QStringLiteral("/communities/:community_id/report-tasks/:case_id"),
                  .builder =
                      [container](const RouteState &state) {
                          return new CommunityReportTaskDetailPage(
                              *container,
                              state.pathParameter(QStringLiteral("community_id"))->toLongLong(),
                              state.pathParameter(QStringLiteral("case_id"))->toLongLong());
                      }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(*container);
        layout->addWidget(scope);
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router);
        // Puts sheets and other overlays on the virtual clock as well, so that settle() can carry
        // them through. It is done before the first overlay opens. Only the raw pointer is handed
        // over; the fixture's shared pointer keeps the clock alive until the window is gone.
        setOverlayClock(view->overlay(), clock.get());
        scope->setChild(view);
        window->resize(390, 760);
        window->show();
        // The visibility checks and mouse clicks of the tests need a window that is really on
        // screen. If this fails, the body of the test does not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        drainEvents();
    }

    // The pages hold a reference to the container, so the window goes first, while the world and
    // the clock still exist. Draining afterwards lets work that was already queued finish before
    // they go.
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }

    QWidget *top() const { return router->rootNavigator()->topPage(); }
    // Moves the clock by 400 ms to carry timed changes through, then runs what became due.
    // Deferred deletions are sent explicitly, because plain event processing outside a running
    // event loop leaves widgets released with deleteLater alive.
    void settle()
    {
        clock->advance(400ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }
    // Returns null when the push did not end on the list page, so callers check the result first.
    // The first read is still unanswered at this point: the list is in its loading state.
    CommunityReportTasksPage *openList()
    {
        runTaskDetached(router->push(QStringLiteral("/communities/12/report-tasks")));
        settle();
        return qobject_cast<CommunityReportTasksPage *>(top());
    }
    // Drops the task without waiting. A QCoro task starts running when it is called and goes on
    // after its handle is destroyed, so the navigation still takes place.
    template <typename T> static void runTaskDetached(QCoro::Task<T> task) { Q_UNUSED(task); }
    // A null button fails the test but only leaves this helper, not the test body. The click is
    // followed by a drain without moving the clock, so call settle() as well when an animation or
    // a delay has to pass.
    void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        drainEvents();
    }
    // Reads the list's rows rather than its widgets, so cases scrolled out of view count too.
    // Loading, message and more rows are left out.
    QStringList headlines(ReportTaskList *list)
    {
        QStringList out;
        for (const ReportTaskRow &row : list->rows()) {
            if (row.kind == ReportTaskRow::Kind::item)
                out.append(CommunityReportTaskCard::headline(row.item));
        }
        return out;
    }
    // Looks through the rows that have widgets now and gives the first of the kind, or null. A
    // null result can thus mean that the row exists but is out of view.
    ReportTaskRowWidget *rowOf(ReportTaskList *list, ReportTaskRow::Kind kind)
    {
        for (ReportTaskRowWidget *row : list->rowWidgets()) {
            if (row->row().kind == kind)
                return row;
        }
        return nullptr;
    }
};

TEST_F(ReportTasksScreen, TheListShowsItsCasesPagesOnAndEmptiesOnARefusal)
{
    CommunityReportTasksPage *page = openList();
    ASSERT_NE(page, nullptr);
    ReportTaskList *pending = page->list(0);
    ASSERT_NE(rowOf(pending, ReportTaskRow::Kind::loading), nullptr) << "a spinner while loading";
    EXPECT_EQ(page->tabBar()->labels(), (QStringList{"待处理", "平台处理中", "已完成"}));

    CursorPage<ModerationCase> first;
    // The second case has no title and becomes a comment below, so its headline has to fall back
    // to the wording for its target type, "评论举报".
    first.items = {describedCase(1, "pending", "周末团购", "全场一折，私信有惊喜。", "spam", true),
                   describedCase(2, "pending", "", "拍得真难看，别发了。", "harassment", true)};
    first.items[1].targetType = QStringLiteral("comment");
    first.hasMore = true;
    first.nextCursor = QStringLiteral("c1");
    repository.answerPage(0, first);
    settle();
    EXPECT_EQ(headlines(pending), (QStringList{"周末团购", "评论举报"}));
    ReportTaskRowWidget *card = rowOf(pending, ReportTaskRow::Kind::item);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->card()->reasonLabel()->text(), "举报原因：垃圾广告");
    saveSnapshots(*window, QStringLiteral("community_report_tasks_page"));

    ReportTaskRowWidget *more = rowOf(pending, ReportTaskRow::Kind::more);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->moreButton()->text(), "加载更多");
    click(more->moreButton());
    ASSERT_EQ(repository.taskPages.size(), 2);
    // The second read carries the cursor of the first page, which shows that the button continues
    // the list and does not start it again.
    EXPECT_EQ(repository.taskPages[1].cursor, QStringLiteral("c1"));
    repository.failPage(1, std::make_exception_ptr(refused(QStringLiteral("无权处理该社区举报"))));
    settle();
    // The refusal came for the second page, yet the cases of the first go too: someone who may no
    // longer handle these reports should not keep seeing them.
    EXPECT_TRUE(headlines(pending).isEmpty());
    ReportTaskRowWidget *status = rowOf(pending, ReportTaskRow::Kind::message);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->status()->text(), "无权处理该社区举报");
    // isVisibleTo asks whether the button would show inside its row, whatever the state of the
    // widgets around it.
    EXPECT_TRUE(status->status()->retryButton()->isVisibleTo(status));
    click(status->status()->retryButton());
    EXPECT_EQ(repository.taskPages.size(), 3);
    EXPECT_EQ(repository.taskPages[2].cursor, std::nullopt) << "the retry starts over";
}

TEST_F(ReportTasksScreen, EachTabHoldsOnlyItsOwnCases)
{
    CommunityReportTasksPage *page = openList();
    ASSERT_NE(page, nullptr);
    // Selecting by code is followed by emitting the signal by hand, so that the page reacts as it
    // would to a tap on the tab.
    page->tabBar()->setSelectedIndex(1);
    emit page->tabBar()->tabSelected(1);
    settle();
    ASSERT_EQ(repository.taskPages.size(), 2);
    EXPECT_EQ(repository.taskPages[1].status, "platform_pending");
    // Read 0 belongs to the first tab and was still open when the tab changed. Its two cases
    // arrive late and must turn up in neither list; the second tab gets its own empty page from
    // read 1.
    repository.answerPage(0, casePage({1, 2}));
    repository.answerPage(1, CursorPage<ModerationCase>{});
    settle();
    EXPECT_TRUE(headlines(page->list(0)).isEmpty());
    ReportTaskRowWidget *empty = rowOf(page->list(1), ReportTaskRow::Kind::message);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->status()->text(), "暂无举报待办");
    // An empty list is a finished answer, so it offers no retry, unlike the refusal in the test
    // above.
    EXPECT_FALSE(empty->status()->retryButton()->isVisibleTo(empty));
}

TEST_F(ReportTasksScreen, ACaseOpensItsPageAndBackReloadsTheList)
{
    CommunityReportTasksPage *list = openList();
    ASSERT_NE(list, nullptr);
    repository.answerPage(0, CursorPage<ModerationCase>{
                                 {describedCase(15, "pending", "周末团购", "", "spam", true)}});
    settle();
    ReportTaskRowWidget *card = rowOf(list->list(0), ReportTaskRow::Kind::item);
    ASSERT_NE(card, nullptr);
    click(card->card()->detailsButton());
    settle();
    auto *detail = qobject_cast<CommunityReportTaskDetailPage *>(top());
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(repository.taskReads.size(), 1);
    // The pair is the community and then the case, both taken from the location the card opened.
    EXPECT_EQ(repository.taskReads[0], std::make_pair(qint64(12), qint64(15)));

    // The list's copy of this case had no preview and another reason. The detail page has to show
    // the texts below from its own read, not from the card that was tapped.
    ModerationCase item = describedCase(15, "pending", "周末团购", "全场一折，私信有惊喜。",
                                        "fraud", true);
    item.reasonNote = QStringLiteral("多名成员反映");
    repository.answerTask(0, item);
    settle();
    EXPECT_EQ(detail->lines(), (QStringList{"待社区处理", "周末团购", "全场一折，私信有惊喜。",
                                            "举报原因：欺诈引流", "多名成员反映",
                                            "案件编号：15"}));
    ASSERT_TRUE(detail->hideButton()->isVisibleTo(detail));
    EXPECT_TRUE(detail->referButton()->isVisibleTo(detail));
    saveSnapshots(*window, QStringLiteral("community_report_task_detail_page"));

    // "hide" through the real reason sheet.
    click(detail->hideButton());
    settle();
    // Searched from the window, since the sheet lies in the overlay and not inside the detail
    // page.
    auto *spam = window->findChild<QRadioButton *>(QStringLiteral("community-moderation-reason-spam"));
    ASSERT_NE(spam, nullptr);
    saveSnapshots(*window, QStringLiteral("community_report_task_reason_sheet"));
    click(spam);
    click(window->findChild<QPushButton *>(QStringLiteral("community-moderation-reason-confirm")));
    settle();
    ASSERT_EQ(repository.submissions.size(), 1);
    EXPECT_EQ(repository.submissions[0].kind, "hide");
    EXPECT_EQ(repository.submissions[0].reasonCode, "spam");
    // Nothing was typed as a note, and that is sent as no value rather than as an empty text.
    EXPECT_EQ(repository.submissions[0].reasonNote, std::nullopt);
    // The answer to the submission is itself the new state of the case: it moves to the platform
    // and the buttons go, without another read being scripted.
    repository.answerSubmission(0, describedCase(15, "platform_pending", "周末团购", "", "spam",
                                                 false));
    settle();
    EXPECT_FALSE(detail->hideButton()->isVisibleTo(detail)) << "no decision on a platform case";
    EXPECT_EQ(detail->lines().first(), "平台审核中");

    // Counted just before going back, so the check below allows exactly one further read. The page
    // on top must also be the same object as before, which shows that the list was kept and
    // reloaded, not built anew.
    const qsizetype pagesBefore = repository.taskPages.size();
    runTaskDetached(router->pop());
    settle();
    EXPECT_EQ(top(), list);
    EXPECT_EQ(repository.taskPages.size(), pagesBefore + 1) << "back reloads the first page";
    EXPECT_EQ(repository.taskPages.last().cursor, std::nullopt);
}

TEST_F(ReportTasksScreen, AnotherSessionLeavesOnlyItsNotice)
{
    CommunityReportTasksPage *list = openList();
    ASSERT_NE(list, nullptr);
    repository.answerPage(0, casePage({1}));
    settle();
    EXPECT_FALSE(list->sessionNotice()->isVisible());
    // The cases belong to the session that loaded them. After the switch the notice takes the
    // place of the tabs, and the reader has to enter the page again.
    world.switchAccount();
    settle();
    EXPECT_TRUE(list->sessionNotice()->isVisible());
    EXPECT_EQ(list->sessionNotice()->text(), "登录状态已变更，请重新进入");
    EXPECT_FALSE(list->tabBar()->isVisible());
}

TEST_F(ReportTasksScreen, ACaseThatFailsToLoadOffersARetry)
{
    // Opens the case by its location, without passing through the list, so the page has nothing
    // but the two ids to start from.
    runTaskDetached(router->push(QStringLiteral("/communities/12/report-tasks/15")));
    settle();
    auto *detail = qobject_cast<CommunityReportTaskDetailPage *>(top());
    ASSERT_NE(detail, nullptr);
    // This is not an ApiException, so its text "offline" is kept from the reader and the page's
    // general wording is shown instead.
    repository.failTask(0, std::make_exception_ptr(std::runtime_error("offline")));
    settle();
    EXPECT_EQ(detail->status()->text(), "详情加载失败，请重试");
    click(detail->status()->retryButton());
    EXPECT_EQ(repository.taskReads.size(), 2);
    // The case allows submitting, but its status says that the platform has it. The status wins,
    // and both decision buttons stay hidden.
    repository.answerTask(1, describedCase(15, "platform_pending", "", "", "spam", true));
    settle();
    EXPECT_FALSE(detail->hideButton()->isVisibleTo(detail));
    EXPECT_FALSE(detail->referButton()->isVisibleTo(detail));
}

} // namespace
