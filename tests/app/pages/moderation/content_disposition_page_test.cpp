/*
 * Drives the page for one moderation case against a scripted repository, whose reads stay open
 * until a test answers or fails them by index. The fixture builds the page, so read 0 is already
 * recorded when a test body starts. Draining the event loop after an answer lets the result reach
 * the widgets, and the checks then ask whether the status widget or the body is on show. A retry
 * or a refresh adds a read, which is answered under the next index.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/moderation/content_disposition_body.h"
#include "app/pages/moderation/content_disposition_page.h"
#include "app/session/session_store.h"
#include "tests/app/components/moderation/scripted_moderation_repository.h"
#include "tests/support/unanswered_calls_end.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

ModerationCase moderationCase(const char *status)
{
    ModerationCase c;
    c.id = 9101;
    c.targetId = 20;
    c.status = QString::fromLatin1(status);
    c.hidden = true;
    return c;
}

class ContentDispositionPageTest : public ::testing::Test
{
protected:
    // Member order matters: the container's override takes this repository and the page takes the
    // container, so each has to exist before the next. Destruction runs the other way, page first.
    std::shared_ptr<ScriptedModerationRepository> repository =
        std::make_shared<ScriptedModerationRepository>();
    UnansweredCallsEnd<ScriptedModerationRepository> unanswered{repository};
    ProviderContainer container{
        {communityModerationRepositoryProvider.overrideWithValue(
             std::static_pointer_cast<CommunityModerationRepository>(repository)),
         initialAuthTokensProvider.overrideWithValue(
             AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                               QStringLiteral("entry_home"), QStringLiteral("1")})}};
    ContentDispositionPage page{container, 9101};

    // The page is never shown here, so isVisible() would be false throughout. isVisibleTo(&page)
    // leaves the page's own hidden state out.
    bool showsStatus() const { return page.status()->isVisibleTo(&page); }
};

TEST_F(ContentDispositionPageTest, LoadsTheCaseFailsWithARetryAndShowsTheBody)
{
    EXPECT_EQ(page.appBar()->title(), "内容处置结果");
    ASSERT_EQ(repository->reads, QList<qint64>{9101});
    EXPECT_TRUE(showsStatus());
    EXPECT_EQ(page.status()->text(), "") << "a spinner while loading";
    EXPECT_EQ(page.body(), nullptr);

    repository->failRead(0, ApiException(ApiExceptionType::business, QStringLiteral("处置记录不存在")));
    drainEvents();
    EXPECT_TRUE(showsStatus());
    EXPECT_EQ(page.status()->text(), "暂时无法查看该处置记录");
    ASSERT_TRUE(page.status()->retryButton()->isVisibleTo(page.status()));
    EXPECT_EQ(page.status()->retryButton()->text(), "重试");

    page.status()->retryButton()->click();
    // The click itself records the read, before events are drained. Stopping here also keeps
    // answerRead(1) from naming a read that was not made.
    ASSERT_EQ(repository->reads.size(), 2);
    drainEvents();
    EXPECT_EQ(page.status()->text(), "") << "loading again";
    repository->answerRead(1, moderationCase("platform_pending"));
    drainEvents();
    ASSERT_NE(page.body(), nullptr);
    EXPECT_FALSE(showsStatus());
    EXPECT_EQ(page.body()->headlineLabel()->text(), "内容暂时隐藏，等待平台审核");
}

TEST_F(ContentDispositionPageTest, TheBodysRefreshReadsTheCaseAgainKeepingItMeanwhile)
{
    repository->answerRead(0, moderationCase("platform_pending"));
    drainEvents();
    ASSERT_NE(page.body(), nullptr);
    // Kept to prove below that a refresh updates this same widget rather than building a new one.
    ContentDispositionBody *body = page.body();

    body->refreshButton()->click();
    ASSERT_EQ(repository->reads.size(), 2);
    drainEvents();
    EXPECT_FALSE(showsStatus()) << "the case stays on show while it is read again";
    repository->answerRead(1, moderationCase("confirmed"));
    drainEvents();
    EXPECT_EQ(page.body(), body);
    EXPECT_EQ(body->headlineLabel()->text(), "平台已确认下架");

    // A failed refresh says so rather than keep an outdated case.
    body->refreshButton()->click();
    repository->failRead(2, ApiException(ApiExceptionType::connection, QStringLiteral("网络异常")));
    drainEvents();
    EXPECT_TRUE(showsStatus());
    EXPECT_EQ(page.status()->text(), "暂时无法查看该处置记录");
}

} // namespace
