// The small kit the bookmark group sheets share: the outcome panel, the
// leave question and the keyboard and lifecycle wrapper.

#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/api/client/http_client_factory.h"
#include "app/components/bookmark_group/bookmark_confirmations.h"
#include "app/components/bookmark_group/bookmark_keyboard_back.h"
#include "app/components/bookmark_group/bookmark_operation_feedback.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "engine/app_lifecycle.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");

Json groups(qint64 revision)
{
    return {{"groups", Json::array({{{"id", "g1"}, {"name", "旅行"}}})},
            {"revision", revision},
            {"group_limit", 20},
            {"can_reorder", true},
            {"total_count", 1}};
}

class BookmarkGroupKitTest : public test::OverlayTestWindow
{
protected:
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
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            bookmarkGroupRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<BookmarkGroupRepository>(
                    std::make_shared<NetworkBookmarkGroupRepository>(client));
            }),
        });
        server.on("GET", kGroups, test::FakeReply::envelope(groups(3)));
    }

    void TearDown() override
    {
        finishTransitions();
        delete feedback;
        container.reset();
        OverlayTestWindow::TearDown();
    }

    BookmarkGroupController &controller()
    {
        return container->read(bookmarkGroupControllerProvider.notifier());
    }
    void answerMovesWith(const std::string &state, Json symbol = nullptr)
    {
        server.on("POST", kCommands, [state, symbol](const test::RecordedRequest &request) {
            return test::FakeReply::envelope(
                {{"operation_id", request.jsonBody()["operation_id"]},
                 {"kind", "move_bookmark"},
                 {"state", state},
                 {"result", state == "succeeded" ? groups(4) : Json(nullptr)},
                 {"error_symbol", symbol}});
        });
    }
    bool moveOnce()
    {
        return test::runTask(
            controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1")));
    }
    OrvatAlertDialog *dialog() const { return window.findChild<OrvatAlertDialog *>(); }
    QString dialogTitle() const
    {
        return dialog() ? qobject_cast<QLabel *>(dialog()->titleWidget())->text() : QString();
    }
    QString dialogText() const
    {
        return dialog() ? qobject_cast<QLabel *>(dialog()->contentWidget())->text() : QString();
    }

    BookmarkOperationFeedback *feedback = nullptr;
};

TEST_F(BookmarkGroupKitTest, ThePanelSaysWhatBecameOfTheLastCommand)
{
    int settled = 0;
    feedback = new BookmarkOperationFeedback(
        *container, [&settled] { ++settled; }, {}, page);
    test::runTask(controller().reload());
    EXPECT_TRUE(feedback->isHidden()) << "nothing pending, no error, no success";

    answerMovesWith("succeeded");
    ASSERT_TRUE(moveOnce());
    EXPECT_EQ(feedback->heading(), QStringLiteral("已保存"));
    EXPECT_EQ(feedback->text(), QStringLiteral("已同步服务器当前状态"));
    EXPECT_TRUE(feedback->checkButton()->isHidden());
    EXPECT_TRUE(feedback->reloadButton()->isHidden());

    answerMovesWith("rejected", "version_conflict");
    EXPECT_FALSE(moveOnce());
    EXPECT_EQ(feedback->heading(), QStringLiteral("本次未保存"));
    EXPECT_EQ(feedback->text(), QStringLiteral("分组或权益已变化，请查看最新状态后修正草稿"));
    ASSERT_FALSE(feedback->reloadButton()->isHidden());
    const int reads = server.count("GET", kGroups);
    feedback->reloadButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.count("GET", kGroups) == reads + 1; }));

    // Pending: a check that ends in success runs onSettled.
    answerMovesWith("processing");
    ASSERT_TRUE(test::waitUntil([&] { return controller().submissionGateOpen(); }));
    EXPECT_FALSE(moveOnce());
    EXPECT_EQ(feedback->heading(), QStringLiteral("保存结果待确认"));
    EXPECT_FALSE(feedback->checkButton()->isHidden());
    EXPECT_TRUE(feedback->retryButton()->isHidden());
    const std::string operationId =
        server.requestsTo("POST", kCommands).last().jsonBody()["operation_id"];
    server.on("GET",
              QStringLiteral("/api/v1/membership/operations/") +
                  QString::fromStdString(operationId),
              test::FakeReply::envelope({{"operation_id", operationId},
                                         {"kind", "move_bookmark"},
                                         {"state", "succeeded"},
                                         {"result", groups(5)}}));
    feedback->checkButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled == 1; }));
    EXPECT_EQ(feedback->heading(), QStringLiteral("已保存"));
}

TEST_F(BookmarkGroupKitTest, TheLeaveQuestionNamesWhatWouldBeLeft)
{
    const struct
    {
        bool sent;
        QString noun;
        QString title;
        QString message;
    } cases[] = {
        {true, QStringLiteral("名称"), QStringLiteral("离开结果核对？"),
         QStringLiteral("已发送的操作不会因离开而取消，可返回分组页面核对原操作结果。")},
        {false, QStringLiteral("名称"), QStringLiteral("放弃未保存的名称？"),
         QStringLiteral("只放弃本地名称，已经保存的名称、分组和收藏关系不受影响。")},
        {false, QStringLiteral("修改"), QStringLiteral("放弃未保存的修改？"),
         QStringLiteral("只放弃本地修改，已经保存的名称、分组和收藏关系不受影响。")},
    };
    for (const auto &c : cases) {
        test::TaskProbe<bool> asking(confirmDiscardBookmarkDraft(page, c.sent, c.noun));
        advance(300ms);
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialogTitle(), c.title);
        // The alert wraps its content in its own line spacing.
        EXPECT_TRUE(dialogText().contains(c.message)) << dialogText().toStdString();
        const QList<QWidget *> actions = dialog()->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(qobject_cast<QPushButton *>(actions[0])->text(), QStringLiteral("继续编辑"));
        EXPECT_EQ(qobject_cast<QPushButton *>(actions[1])->text(), QStringLiteral("离开页面"));
        qobject_cast<QPushButton *>(actions[c.sent ? 1 : 0])->click();
        finishTransitions();
        ASSERT_TRUE(test::waitUntil([&] { return asking.done(); }));
        EXPECT_EQ(asking.value(), c.sent);
    }

    // Dismissing is no answer to leave.
    test::TaskProbe<bool> dismissed(confirmDiscardBookmarkDraft(page, true));
    advance(300ms);
    pressKey(Qt::Key_Escape);
    finishTransitions();
    ASSERT_TRUE(test::waitUntil([&] { return dismissed.done(); }));
    EXPECT_FALSE(dismissed.value());
}

TEST_F(BookmarkGroupKitTest, EscapeRunsBackAndComingBackRunsResume)
{
    int backs = 0;
    int resumes = 0;
    AppLifecycle lifecycle;
    auto *field = new QLineEdit;
    auto *wrapper = new BookmarkKeyboardBack(
        field, [&backs] { ++backs; }, [&resumes] { ++resumes; }, &lifecycle, page);
    wrapper->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(backs, 1) << "Escape in a field inside reaches the wrapper";
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(field->text(), QStringLiteral("a"));

    lifecycle.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(resumes, 1);
    lifecycle.moveTo(AppLifecycleState::Hidden);
    EXPECT_EQ(resumes, 1);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(resumes, 2);
    delete wrapper;
}

} // namespace
} // namespace orvat
