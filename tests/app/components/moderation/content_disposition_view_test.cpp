/*
 * Checks how the moderation case of a post is looked up, shown, refreshed and removed, and how its
 * timeline is worded. The view asks the scripted repository, the test answers a call by its index,
 * and the events are drained before the view is inspected. Call 0 is the lookup the view makes
 * when it is constructed; each refresh or change of account adds the next one. Feedback requests
 * land in a list instead of opening a page.
 */
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/components/moderation/content_disposition_body.h"
#include "app/components/moderation/content_disposition_view.h"
#include "app/components/moderation/moderation_timeline.h"
#include "app/session/session_store.h"
#include "scripted_moderation_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/unanswered_calls_end.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Shared by the view test, where it must be the last timeline line, and the timeline test, which
// also checks when it must be absent.
const QString kRestoredNote = QStringLiteral("本次隐藏已撤销；内容仍需满足其他展示条件。");

// The target is post 7, the one the fixture's view is built for. The creation time is given in
// local time, so the printed text is the same in whatever time zone the test runs.
ModerationCase moderationCase(qint64 id, const char *status, bool hidden, bool restored = false)
{
    ModerationCase c;
    c.id = id;
    c.targetId = 7;
    c.status = QString::fromLatin1(status);
    c.hidden = hidden;
    c.restored = restored;
    c.createdAt = QDateTime(QDate(2024, 3, 5), QTime(8, 7), Qt::LocalTime);
    return c;
}

// The block of post 7 on a host widget, signed in, with the lookups answered
// by the test and the feedback page replaced by a recorder.
class ContentDispositionViewTest : public ::testing::Test
{
protected:
    std::shared_ptr<ScriptedModerationRepository> repository =
        std::make_shared<ScriptedModerationRepository>();
    // Takes the repository, so it is declared after it. Members are destroyed in reverse order, so
    // the host with its view and the container are gone before this one.
    UnansweredCallsEnd<ScriptedModerationRepository> unanswered{repository};
    // Declared ahead of the container because the opener installed there writes into it.
    QList<HelpFeedbackRequest> feedback;
    ProviderContainer container{
        {communityModerationRepositoryProvider.overrideWithValue(
             std::static_pointer_cast<CommunityModerationRepository>(repository)),
         helpFeedbackOpenerProvider.overrideWithValue(
             HelpFeedbackOpener([this](QWidget *, const HelpFeedbackRequest &request) {
                 feedback.append(request);
             })),
         initialAuthTokensProvider.overrideWithValue(
             AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                               QStringLiteral("entry_home"), QStringLiteral("1")})}};
    QWidget host;
    // The host is the parent and deletes the view. Constructing the view already starts the first
    // lookup, which the tests answer as call 0.
    ContentDispositionView *view = new ContentDispositionView(container, 7, &host);
    QSignalSpy changes{view, &ContentDispositionView::contentChanged};

    // With nothing to show the view must take no room: no body, no height, an empty size hint.
    // isVisibleTo() is asked because the host itself is never shown, so isVisible() would be false
    // in either case.
    void expectNothingShown()
    {
        EXPECT_EQ(view->body(), nullptr);
        EXPECT_FALSE(view->isVisibleTo(&host));
        EXPECT_EQ(view->heightForWidth(360), 0);
        EXPECT_EQ(view->sizeHint(), QSize(0, 0));
    }
};

TEST_F(ContentDispositionViewTest, ShowsNothingWhileLookingUpWithoutACaseOrAfterAFailure)
{
    ASSERT_EQ(repository->lookups, QList<qint64>{7});
    expectNothingShown();

    repository->answerLookup(0, std::nullopt);
    drainEvents();
    expectNothingShown();
    EXPECT_EQ(changes.count(), 0) << "nothing shown, nothing changed";

    // The client never fails a lookup, but a failing provider shows nothing too.
    view->refresh();
    // Call 1 is the lookup of the refresh just above. No events run in between, so refresh() must
    // make its call before it returns.
    repository->failLookup(1, ApiException(ApiExceptionType::server, QStringLiteral("服务异常")));
    drainEvents();
    expectNothingShown();
}

TEST_F(ContentDispositionViewTest, ACaseShowsItsHeadlineAndNumberAndTheRowMeasuresAgain)
{
    struct Case
    {
        const char *what;
        ModerationCase shown;
        QString headline;
        QString subline;
    };
    // The hidden flag splits "platform_pending" into two headlines. The temporarily hidden case
    // explains itself in the subline, while the other two show their number there, such as 31.
    const Case cases[] = {
        {"referred to the platform, not hidden", moderationCase(31, "platform_pending", false),
         QStringLiteral("平台审核中"), QStringLiteral("处置编号：31")},
        {"hidden until the platform decides", moderationCase(32, "platform_pending", true),
         QStringLiteral("内容暂时隐藏，等待平台审核"),
         QStringLiteral("本次隐藏尚未认定违规。平台会决定是否恢复公开展示。")},
        {"confirmed", moderationCase(33, "confirmed", true), QStringLiteral("平台已确认下架"),
         QStringLiteral("处置编号：33")},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // The first case answers the lookup made on construction; later ones need a refresh of
        // their own. That keeps the loop index equal to the call index.
        if (i > 0)
            view->refresh();
        repository->answerLookup(i, c.shown);
        drainEvents();
        ASSERT_NE(view->body(), nullptr);
        // Stops here on a missing body, since the checks below go through its labels.
        EXPECT_EQ(view->shownCase(), c.shown);
        EXPECT_EQ(view->body()->headlineLabel()->text(), c.headline);
        EXPECT_EQ(view->body()->sublineLabel()->text(), c.subline);
        EXPECT_EQ(view->body()->accessibleName(), c.headline);
        EXPECT_TRUE(view->isVisibleTo(&host));
        EXPECT_GT(view->heightForWidth(360), 0);
        // Each new case counts as one change, so the count is 3 after the last row.
        EXPECT_EQ(changes.count(), i + 1);
    }
}

TEST_F(ContentDispositionViewTest, RefreshKeepsTheCaseUntilTheAnswerAndAnEmptyAnswerRemovesIt)
{
    repository->answerLookup(0, moderationCase(31, "platform_pending", false));
    drainEvents();
    // Uses the button in the body rather than refresh(), to show that the two are connected. Call
    // 1 stays open while the old case is checked.
    view->body()->refreshButton()->click();
    ASSERT_EQ(repository->lookups.size(), 2);
    drainEvents();
    ASSERT_NE(view->body(), nullptr) << "no blink while the refresh runs";

    // Rejected, hidden and restored together mean that the hiding was lifted, which brings both
    // the headline and the closing note.
    repository->answerLookup(1, moderationCase(31, "rejected", true, true));
    drainEvents();
    ASSERT_NE(view->body(), nullptr);
    EXPECT_EQ(view->body()->headlineLabel()->text(), "平台已撤销隐藏");
    EXPECT_EQ(view->body()->timeline()->lines().last(), kRestoredNote);

    view->refresh();
    repository->answerLookup(2, std::nullopt);
    drainEvents();
    expectNothingShown();
    // The three changes are the case appearing, the rejected one replacing it, and its removal.
    // Waiting for an answer adds none.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(ContentDispositionViewTest, AnotherAccountNeverSeesTheCaseOfTheOneBefore)
{
    repository->answerLookup(0, moderationCase(31, "platform_pending", false));
    drainEvents();
    ASSERT_NE(view->body(), nullptr);
    // Signs in as "2" where the fixture had "1". The case must go at once, without waiting for the
    // new account's lookup.
    container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("2"), SessionStore::Persist::No);
    drainEvents();
    // Post 7 is asked for again for the new account. This second call is left open on purpose, so
    // what is checked is the state before any answer.
    EXPECT_EQ(repository->lookups, (QList<qint64>{7, 7}));
    expectNothingShown();
}

TEST_F(ContentDispositionViewTest, AnObjectionOpensFeedbackAsAServiceSuggestionNamingTheCase)
{
    ModerationCase shown = moderationCase(31, "platform_pending", false);
    shown.targetId = 7;
    repository->answerLookup(0, shown);
    drainEvents();
    ASSERT_NE(view->body(), nullptr);
    QPushButton *objection = view->body()->objectionButton();
    EXPECT_EQ(objection->text(), "对处理有异议");
    objection->click();
    ASSERT_EQ(feedback.size(), 1);
    EXPECT_EQ(feedback[0].type, FeedbackType::serviceSuggestion);
    // One fact a line, so splitting at the line breaks catches a missing, added or reordered line.
    EXPECT_EQ(feedback[0].initialContent.split(u'\n'),
              (QStringList{"内容处置异议", "处置编号：31", "内容类型：post", "内容编号：7"}));
}

TEST(ModerationTimelineTest, ListsTheStepsThatHappenedAndTheNoteOnlyForALiftedHiding)
{
    const QDateTime created(QDate(2024, 3, 5), QTime(8, 7), Qt::LocalTime);
    ModerationCase full;
    full.id = 9;
    full.status = QStringLiteral("rejected");
    full.hidden = true;
    full.restored = true;
    full.createdAt = created;
    // 3600 seconds after 08:07 gives 09:07 on the same day; the decision a day later keeps the
    // time of day at 08:07.
    full.submittedAt = created.addSecs(3600);
    full.decidedAt = created.addDays(1);
    full.decisionReason = QStringLiteral("未发现违规");
    full.ruleBasis = QStringLiteral("第三条");
    EXPECT_EQ(moderationTimelineLines(full),
              (QStringList{"已受理 2024-03-05 08:07", "已提交平台 2024-03-05 09:07",
                           "平台已撤销隐藏 2024-03-06 08:07", "平台说明：未发现违规",
                           "规则依据：第三条", kRestoredNote}));

    struct Case
    {
        const char *what;
        const char *status;
        bool hidden;
        bool restored;
    };
    // The note needs three things at once: rejected, hidden and restored. Each row takes away
    // exactly one of them and keeps the other two.
    const Case withoutNote[] = {
        {"rejected, hidden, not restored", "rejected", true, false},
        {"rejected, never hidden", "rejected", false, true},
        {"restored but not rejected", "confirmed", true, true},
    };
    for (const Case &c : withoutNote) {
        SCOPED_TRACE(c.what);
        ModerationCase other = full;
        other.status = QString::fromLatin1(c.status);
        other.hidden = c.hidden;
        other.restored = c.restored;
        EXPECT_FALSE(moderationTimelineLines(other).contains(kRestoredNote));
    }

    // Only the creation time is set, so the steps that have not happened must leave no line, not
    // even an empty one.
    ModerationCase fresh;
    fresh.createdAt = created;
    EXPECT_EQ(moderationTimelineLines(fresh), QStringList{"已受理 2024-03-05 08:07"});

    ModerationTimeline timeline(full);
    EXPECT_EQ(timeline.lines(), moderationTimelineLines(full));
    timeline.setCase(fresh);
    EXPECT_EQ(timeline.lines(), moderationTimelineLines(fresh)) << "lines from before are gone";
}

} // namespace
