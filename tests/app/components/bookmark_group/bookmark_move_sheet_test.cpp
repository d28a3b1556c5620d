// The move sheet and its outcome panel over a loopback REST server: what it
// offers in each mode, what a move sends, and when it closes.

#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/api/client/http_client_factory.h"
#include "app/components/bookmark_group/bookmark_move_sheet.h"
#include "app/components/bookmark_group/bookmark_operation_feedback.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");

// Holds the identity that the container's session provider is overridden with, so a test can
// switch accounts in the middle of a run by setting this state.
inline const StateProvider<SessionIdentity> testIdentityProvider(SessionIdentity{
    1, QStringLiteral("42")});

// Watches instead of reading once, so a new value in testIdentityProvider carries on to everything
// that depends on the session identity.
SessionIdentity testIdentity(Ref &ref)
{
    return ref.watch(testIdentityProvider);
}

// The three groups cover the count cases: 2 is shown as 2 条, null leaves the count out, and 0 is
// still shown as 0 条. The Latin name trip notes is there for the search test, and the 5 ungrouped
// posts appear on the row for no group.
Json groupsSnapshot(qint64 revision)
{
    return {{"groups", Json::array({{{"id", "g1"}, {"name", "旅行"}, {"count", 2}},
                                    {{"id", "g2"}, {"name", "trip notes"}, {"count", nullptr}},
                                    {{"id", "g3"}, {"name", "美食"}, {"count", 0}}})},
            {"revision", revision},
            {"group_limit", 20},
            {"can_reorder", true},
            {"management_notice", nullptr},
            {"ungrouped_count", 5},
            {"total_count", 3}};
}

// Without a result the field is sent as JSON null, not omitted, so the reply has the same fields
// in every state.
Json outcome(const Json &operationId, const std::string &state,
             std::optional<Json> result = std::nullopt)
{
    return {{"operation_id", operationId},
            {"kind", "move_bookmark"},
            {"state", state},
            {"result", result ? *result : Json(nullptr)},
            {"error_symbol", nullptr}};
}

// Describes post 15. Passing nullopt means that it is in no group yet.
BookmarkRelation relation(std::optional<QString> groupId)
{
    return {QStringLiteral("15"), true, std::move(groupId)};
}

// Shows the real sheet over the real controller, repository and client, with a fake server at the
// far end. Most tests open the sheet, pick a row, press the main button and then read what the
// server recorded. The session identity comes from testIdentityProvider, and `restClock` moves
// network time separately from the widget transitions.
class BookmarkMoveSheetTest : public test::OverlayTestWindow
{
protected:
    // Must stay ahead of `server`, whose initialiser uses it. The client shares this clock, so
    // advancing it can run a request into its time-out without any real waiting.
    std::shared_ptr<VirtualClock> restClock = std::make_shared<VirtualClock>();
    test::FakeRestServer server{restClock};
    test::FakeSession session{test::tokensOf("access-1", "refresh-1")};
    std::shared_ptr<NetworkClient> client;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        OverlayTestWindow::SetUp();
        AppClientOptions options;
        options.clock = restClock;
        options.baseUrl = server.baseUrl();
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
            nullptr);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            sessionIdentityProvider.overrideWith(&testIdentity),
            bookmarkGroupRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<BookmarkGroupRepository>(
                    std::make_shared<NetworkBookmarkGroupRepository>(client));
            }),
        });
        // Registered with on(), so this answer serves the first load and any later read. Its
        // revision 3 is what a move has to send as expected_revision.
        server.on("GET", kGroups, test::FakeReply::envelope(groupsSnapshot(3)));
    }

    void TearDown() override
    {
        finishTransitions();
        // A sheet a test left open lets go of the container first.
        for (BookmarkMoveSheet *open : window.findChildren<BookmarkMoveSheet *>())
            delete open;
        // By now no sheet is left that could still refer to the container, so it can be released
        // before the window is torn down.
        container.reset();
        OverlayTestWindow::TearDown();
    }

    // Returns the probe while the sheet is still up, so the caller can later ask whether it has
    // closed. The probe sits behind a unique_ptr so it can be handed from one variable to another.
    std::unique_ptr<test::TaskProbe<void>> open(BookmarkRelation given, bool newBookmark)
    {
        auto probe = std::make_unique<test::TaskProbe<void>>(
            showBookmarkMoveSheet(page, *container, std::move(given), newBookmark));
        advance(300ms);
        // Rows are built from the snapshot, so an existing sheet is not enough and the load has to
        // have finished too. EXPECT is used because a fatal assertion cannot return from a
        // function that has a result.
        EXPECT_TRUE(test::waitUntil([this] {
            return sheet() && container->read(bookmarkGroupControllerProvider).snapshot;
        }));
        return probe;
    }
    BookmarkMoveSheet *sheet() const { return window.findChild<BookmarkMoveSheet *>(); }
    BookmarkGroupController &controller()
    {
        return container->read(bookmarkGroupControllerProvider.notifier());
    }
    // The targets as shown, in order.
    QList<QAbstractButton *> rows() const
    {
        // Hidden rows are skipped, so an index counts visible rows. With no search text, 0 is the
        // row for no group and 1 to 3 are g1 to g3.
        QList<QAbstractButton *> shown;
        for (QAbstractButton *row : sheet()->targets()->findChildren<QAbstractButton *>()) {
            if (!row->isHidden())
                shown.append(row);
        }
        return shown;
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (QAbstractButton *row : rows())
            texts << row->text();
        return texts;
    }
    // Missing and hidden labels both come back as an empty string, so comparing with QString()
    // asserts that nothing is shown there.
    QString labelText(const char *key) const
    {
        auto *label = sheet()->findChild<QLabel *>(QString::fromLatin1(key));
        return label && !label->isHidden() ? label->text() : QString();
    }
    // Takes the probe to look at because a test may open several sheets one after another, each
    // with its own.
    bool closes(const test::TaskProbe<void> &probe)
    {
        finishTransitions();
        return test::waitUntil([&probe] { return probe.done(); });
    }
    // A move whose POST never answers: pending after the client's time-out.
    void leaveAMovePending()
    {
        // The reply is queued for one request, which the server holds open instead of answering.
        server.enqueue("POST", kCommands, test::FakeReply::held());
        // Row 1 is g1, so the command that gets stuck is a move into 旅行.
        rows()[1]->click();
        sheet()->runMain();
        // The clock may move only after the request has reached the server. Advanced earlier, the
        // time could pass before the request was under way.
        ASSERT_TRUE(test::waitUntil([this] { return server.heldCount() == 1; }));
        test::advanceClock(*restClock, 16s);
        // Waits for the controller to give up on the request, then requires the move to be
        // pending: a time-out does not say whether the server carried it out, so it must not count
        // as a failure.
        ASSERT_TRUE(test::waitUntil([this] { return !controller().busy(); }));
        ASSERT_TRUE(controller().pending());
    }
    OrvatAlertDialog *dialog() const { return window.findChild<OrvatAlertDialog *>(); }
};

TEST_F(BookmarkMoveSheetTest, ANewBookmarkOffersNoGroupAndClosesWithDone)
{
    auto shown = open(relation(std::nullopt), true);
    EXPECT_EQ(sheet()->title(), QStringLiteral("选择收藏分组"));
    EXPECT_EQ(labelText("bookmark-move-added"), QStringLiteral("已加入全部收藏"));
    // For a new bookmark the first row reads 暂不分组 without the ungrouped count of 5. The group rows
    // show 2, nothing and 0, matching the three counts in the snapshot.
    EXPECT_EQ(rowTexts(),
              (QStringList{QStringLiteral("暂不分组"), QStringLiteral("旅行 · 2 条"),
                           QStringLiteral("trip notes"), QStringLiteral("美食 · 0 条")}));
    EXPECT_EQ(labelText("bookmark-move-note"), QString()) << "no note for a new bookmark";
    EXPECT_EQ(sheet()->mainButton()->text(), QStringLiteral("完成"));
    EXPECT_TRUE(sheet()->mainButton()->isEnabled());

    // Choosing 美食 turns the main button into a move and names the target. Going back to the first
    // row must restore 完成, since there is nothing to send any more.
    rows()[3]->click();
    EXPECT_EQ(sheet()->mainButton()->text(), QStringLiteral("收藏到美食"));
    rows()[0]->click();
    EXPECT_EQ(sheet()->mainButton()->text(), QStringLiteral("完成"));
    snapshot(QStringLiteral("bookmark_move_sheet_new"));

    sheet()->mainButton()->click();
    ASSERT_TRUE(closes(*shown));
    EXPECT_EQ(server.count("POST", kCommands), 0) << "done sends nothing";
}

TEST_F(BookmarkMoveSheetTest, AMoveIntoAGroupSendsItAndClosesOnSuccess)
{
    // The reply repeats the operation id from the request and brings a snapshot at revision 4,
    // which makes the move a settled success and lets the sheet close by itself.
    server.on("POST", kCommands, [](const test::RecordedRequest &request) {
        return test::FakeReply::envelope(
            outcome(request.jsonBody()["operation_id"], "succeeded", groupsSnapshot(4)));
    });
    auto shown = open(relation(std::nullopt), true);
    rows()[1]->click();
    ASSERT_EQ(sheet()->mainButton()->text(), QStringLiteral("收藏到旅行"));
    sheet()->mainButton()->click();
    ASSERT_TRUE(closes(*shown));
    const auto sent = server.requestsTo("POST", kCommands);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody()["post_id"], "15");
    EXPECT_EQ(sent[0].jsonBody()["target_group_id"], "g1");
    // The revision sent is the one the sheet was showing, 3 from setup, and not the 4 that comes
    // back with the reply.
    EXPECT_EQ(sent[0].jsonBody()["expected_revision"], 3);
}

TEST_F(BookmarkMoveSheetTest, MovingOutOfTheCurrentGroup)
{
    // The post is already in g1, and that outweighs the new-bookmark flag passed here: the sheet
    // shows its move title and leaves out the added label.
    auto shown = open(relation(QStringLiteral("g1")), true);
    EXPECT_EQ(sheet()->title(), QStringLiteral("移动到分组")) << "already grouped: no new mode";
    EXPECT_EQ(labelText("bookmark-move-added"), QString());
    EXPECT_EQ(rowTexts(),
              (QStringList{QStringLiteral("未分组 · 5 条"), QStringLiteral("旅行 · 2 条 · 当前"),
                           QStringLiteral("trip notes"), QStringLiteral("美食 · 0 条")}));
    EXPECT_EQ(sheet()->mainButton()->text(), QStringLiteral("移到旅行"));
    // The sheet opens with the current group selected. Moving a post to where it already is would
    // change nothing, so the button names 旅行 but stays off until another row is picked.
    EXPECT_FALSE(sheet()->mainButton()->isEnabled()) << "the current group";
    EXPECT_EQ(labelText("bookmark-move-note"), QStringLiteral("收藏保留，旧分组关系同时移除"));

    rows()[0]->click();
    EXPECT_EQ(sheet()->mainButton()->text(), QStringLiteral("移到未分组"));
    EXPECT_TRUE(sheet()->mainButton()->isEnabled());
    snapshot(QStringLiteral("bookmark_move_sheet_move"));
    // A row was picked but no move was sent, so leaving needs no confirmation and the sheet
    // closes.
    sheet()->leave();
    ASSERT_TRUE(closes(*shown));
}

TEST_F(BookmarkMoveSheetTest, SearchAndAnUnavailablePost)
{
    // This sheet is constructed directly, without open() and its wait, so the snapshot has to be
    // loaded beforehand for the rows to exist.
    test::runTask(controller().reload());
    auto *moving =
        new BookmarkMoveSheet(*container, relation(QStringLiteral("g3")), false, true, &window);
    // Adds [off] to disabled rows, so one list comparison checks text, order and enabled state
    // together.
    const auto texts = [moving] {
        QStringList shown;
        for (QAbstractButton *row : moving->targets()->findChildren<QAbstractButton *>()) {
            if (!row->isHidden())
                shown << row->text() + (row->isEnabled() ? QString() : QStringLiteral(" [off]"));
        }
        return shown;
    };
    // For an unavailable post every group is marked 不可移入 and disabled, even the current one. The
    // row for no group stays enabled as the way out.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("未分组 · 5 条"),
                                    QStringLiteral("旅行 · 2 条 · 不可移入 [off]"),
                                    QStringLiteral("trip notes · 不可移入 [off]"),
                                    QStringLiteral("美食 · 0 条 · 当前 · 不可移入 [off]")}));

    // The search text is trimmed and compared without regard to case, so "  Trip " finds trip
    // notes. The row for no group is not filtered and stays first.
    moving->setSearchText(QStringLiteral("  Trip "));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("未分组 · 5 条"),
                                    QStringLiteral("trip notes · 不可移入 [off]")}));
    moving->setSearchText(QStringLiteral("没有"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("未分组 · 5 条")});
    // Selecting in code goes past the disabled and filtered rows, so canMove() has to refuse g1 on
    // its own account. Clearing the target is a real move, because the post is in g3.
    moving->select(QStringLiteral("g1"));
    EXPECT_FALSE(moving->canMove()) << "an unavailable post only leaves its group";
    moving->select(std::nullopt);
    EXPECT_TRUE(moving->canMove());
    delete moving;
}

TEST_F(BookmarkMoveSheetTest, AnUncertainMoveKeepsTheSheetAndLeavingAsksFirst)
{
    auto shown = open(relation(std::nullopt), true);
    // The outcome panel is part of the sheet, so it is looked up there instead of being created by
    // the test.
    auto *feedback = sheet()->findChild<BookmarkOperationFeedback *>();
    ASSERT_TRUE(feedback);
    EXPECT_TRUE(feedback->isHidden()) << "nothing to say yet";

    leaveAMovePending();
    EXPECT_FALSE(shown->done());
    EXPECT_EQ(feedback->heading(), QStringLiteral("保存结果待确认"));
    EXPECT_EQ(feedback->text(), QStringLiteral("结果待确认，请核对原操作，暂勿重复提交"));
    EXPECT_TRUE(feedback->checkButton()->isVisible());
    EXPECT_FALSE(feedback->retryButton()->isVisible()) << "only after a lookup found nothing";
    // While the first move is undecided, the main button must not send another one.
    EXPECT_FALSE(sheet()->mainButton()->isEnabled());

    // Escape asks; keeping on editing keeps the sheet.
    pressKey(Qt::Key_Escape);
    advance(300ms);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(qobject_cast<QLabel *>(dialog()->titleWidget())->text(),
              QStringLiteral("离开结果核对？"));
    // The first action keeps the sheet and the last one leaves. Staying must close the question
    // alone, so both the task and the sheet are still there afterwards.
    qobject_cast<QPushButton *>(dialog()->actions().first())->click();
    finishTransitions();
    EXPECT_FALSE(shown->done());
    EXPECT_TRUE(sheet());

    // The lookup finds nothing: the identical command may go again.
    const QString lookup = QStringLiteral("/api/v1/membership/operations/") +
                           QString::fromStdString(server.requestsTo("POST", kCommands)
                                                      .first()
                                                      .jsonBody()["operation_id"]
                                                      .get<std::string>());
    // The handler takes the id from the last segment of the requested path, so the reply names
    // whichever operation was looked up.
    server.on("GET", lookup, [](const test::RecordedRequest &request) {
        return test::FakeReply::envelope(
            {{"operation_id", request.path.section(QLatin1Char('/'), -1).toStdString()},
             {"state", "not_found"}});
    });
    feedback->checkButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return controller().pendingNotFound(); }));
    EXPECT_EQ(feedback->text(), QStringLiteral("未找到原操作，可按原内容重试"));
    EXPECT_TRUE(feedback->retryButton()->isVisible());

    // A lookup that finds nothing does not settle the move, it only allows a retry. Leaving must
    // therefore still ask.
    pressKey(Qt::Key_Escape);
    advance(300ms);
    ASSERT_TRUE(dialog());
    qobject_cast<QPushButton *>(dialog()->actions().last())->click();
    ASSERT_TRUE(closes(*shown));
}

TEST_F(BookmarkMoveSheetTest, EscapeWithNothingPendingClosesAtOnceAndAnotherAccountClosesIt)
{
    auto first = open(relation(std::nullopt), true);
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(closes(*first));
    EXPECT_FALSE(dialog());

    auto second = open(relation(std::nullopt), true);
    // The second sheet is open when the identity changes from 42 to 43. It must close by itself,
    // since its bookmark belongs to the earlier account.
    container->read(testIdentityProvider.notifier())
        .setState(SessionIdentity{2, QStringLiteral("43")});
    ASSERT_TRUE(closes(*second));
}

TEST_F(BookmarkMoveSheetTest, ItLeavesThePageInViewAndAClickBesideOrBackFollowsItsPopRule)
{
    const QPoint beside(20, 20);
    // The colour is sampled before a sheet exists and compared with the same point once the sheet
    // is fully in. Equal values mean that the barrier does not tint the page there.
    const QColor pageColour = window.grab().toImage().pixelColor(beside);
    auto first = open(relation(std::nullopt), true);
    finishTransitions();
    EXPECT_EQ(window.grab().toImage().pixelColor(beside), pageColour) << "a clear barrier";

    for (const test::DismissGesture g : test::kDismissGestures) {
        SCOPED_TRACE(g.what);
        // The first round uses the sheet opened for the colour check. That round closes it, so
        // sheet() is null in the next one and a fresh sheet is opened.
        auto shown = sheet() ? std::move(first) : open(relation(std::nullopt), true);
        // Nothing pending: it closes at once, and the page below feels nothing.
        QSignalSpy pageClicks(page, &QAbstractButton::clicked);
        clickAt(beside, g.button);
        ASSERT_TRUE(closes(*shown));
        EXPECT_FALSE(dialog());
        EXPECT_EQ(pageClicks.count(), 0);
    }

    // A move without a settled outcome: both ask before the sheet goes.
    auto pending = open(relation(std::nullopt), true);
    // One pending move is enough for the whole loop: each round answers 继续编辑, which leaves the
    // sheet open and the move undecided for the next gesture.
    leaveAMovePending();
    for (const test::DismissGesture g : test::kDismissGestures) {
        SCOPED_TRACE(g.what);
        clickAt(beside, g.button);
        advance(300ms);
        ASSERT_TRUE(dialog());
        EXPECT_EQ(qobject_cast<QLabel *>(dialog()->titleWidget())->text(),
                  QStringLiteral("离开结果核对？"));
        qobject_cast<QPushButton *>(dialog()->actions().first())->click(); // 继续编辑
        finishTransitions();
        EXPECT_FALSE(pending->done());
        ASSERT_TRUE(sheet());
    }
    // The last gesture gets the other answer, which shows that the sheet can be left even though
    // the move has no outcome yet.
    clickAt(beside, Qt::BackButton);
    advance(300ms);
    ASSERT_TRUE(dialog());
    qobject_cast<QPushButton *>(dialog()->actions().last())->click(); // 离开页面
    ASSERT_TRUE(closes(*pending));
}

} // namespace
} // namespace orvat
