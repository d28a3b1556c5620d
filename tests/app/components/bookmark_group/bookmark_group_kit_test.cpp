// The small kit the bookmark group sheets share: the outcome panel, the
// leave question and the keyboard and lifecycle wrapper.

#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/api/client/http_client_factory.h"
#include "app/components/bookmark_group/bookmark_confirmations.h"
#include "app/components/bookmark_group/bookmark_group_flows.h"
#include "app/components/bookmark_group/bookmark_keyboard_back.h"
#include "app/components/bookmark_group/bookmark_name_editor.h"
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
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Canned replies and request counts are both keyed by method and path, so the GET that loads a
// snapshot and the POST that sends a command can be stubbed and counted separately.
const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");

// The one group, g1 named 旅行, is what the editor tests run into when they type a taken name. The
// revision is the varying part: setup serves 3, a succeeded command returns 4 and the looked-up
// operation returns 5.
Json groups(qint64 revision)
{
    return {{"groups", Json::array({{{"id", "g1"}, {"name", "旅行"}}})},
            {"revision", revision},
            {"group_limit", 20},
            {"can_reorder", true},
            {"total_count", 1}};
}

// Runs the real controller, repository and HTTP client against a local fake server. A call on the
// controller goes through NetworkBookmarkGroupRepository and the client to `server`, whose replies
// the test sets beforehand. Widget time is separate from that: tests move dialogs and sheets along
// with advance() and finishTransitions(), and poll with waitUntil() for whatever depends on a
// reply.
class BookmarkGroupKitTest : public test::OverlayTestWindow
{
protected:
    // Declared ahead of `server` because members are initialised in declaration order and the
    // server's initialiser reads this clock. The client gets the same clock in SetUp, so both ends
    // agree on the time.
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
        // The container has its own token snapshot (a1, r1), while the HTTP client takes its
        // tokens from `session` (access-1, refresh-1). The client is assigned before this point,
        // so the repository factory finds it whenever it runs.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            bookmarkGroupRepositoryProvider.overrideWith([this](Ref &) {
                // The cast makes the lambda's deduced return type a pointer to the repository
                // interface instead of the concrete network class.
                return std::static_pointer_cast<BookmarkGroupRepository>(
                    std::make_shared<NetworkBookmarkGroupRepository>(client));
            }),
        });
        server.on("GET", kGroups, test::FakeReply::envelope(groups(3)));
    }

    void TearDown() override
    {
        finishTransitions();
        // The panel was built on *container, so it goes before the container does. Tests without a
        // panel leave the pointer null, and deleting null does nothing. Deleting the widget also
        // takes it out of its parent page, so the page will not delete it a second time.
        delete feedback;
        container.reset();
        OverlayTestWindow::TearDown();
    }

    // Looks the notifier up in the container on each call, so it must not be used once TearDown
    // has reset the container.
    BookmarkGroupController &controller()
    {
        return container->read(bookmarkGroupControllerProvider.notifier());
    }
    // The operation id is made on the client side, so the handler copies it from the request
    // instead of using a fixed one. A "succeeded" answer carries the snapshot at revision 4; other
    // states carry a null result. State and symbol are captured by value because the handler runs
    // after this function has returned.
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
    // True means the move was saved. A rejected move and one still processing both give false, so
    // a test has to read the panel to tell them apart.
    bool moveOnce()
    {
        return test::runTask(
            controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1")));
    }
    // Null when the window holds no dialog, which makes this the check for whether a question was
    // asked at all. Tests run finishTransitions() after answering, so that a dialog on its way out
    // is not taken for a new one.
    OrvatAlertDialog *dialog() const { return window.findChild<OrvatAlertDialog *>(); }
    // Without a dialog this gives an empty string, so a missing question shows up as a plain text
    // mismatch and not as a null access. The title widget has to be a QLabel.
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

// Takes a single panel through idle, saved, rejected and undecided in turn, so each step also
// checks that the previous outcome was replaced. Heading and text are read as soon as moveOnce()
// returns, with no polling, so the panel must have refreshed by then.
TEST_F(BookmarkGroupKitTest, ThePanelSaysWhatBecameOfTheLastCommand)
{
    int settled = 0;
    feedback = new BookmarkOperationFeedback(
        *container, [&settled] { ++settled; }, {}, page);
    // Loading a snapshot is not an outcome worth reporting, so the panel has to stay hidden after
    // a successful read.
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
    // The count is taken just before the click, so the check does not depend on how many reads
    // came earlier: after n reads the wait ends at n + 1.
    const int reads = server.count("GET", kGroups);
    feedback->reloadButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.count("GET", kGroups) == reads + 1; }));

    // Pending: a check that ends in success runs onSettled.
    answerMovesWith("processing");
    // The server counts the reload when the request arrives, which may be before the controller
    // has dealt with the reply. Waiting for the gate lets the next move start when submissions are
    // accepted again.
    ASSERT_TRUE(test::waitUntil([&] { return controller().submissionGateOpen(); }));
    EXPECT_FALSE(moveOnce());
    EXPECT_EQ(feedback->heading(), QStringLiteral("保存结果待确认"));
    EXPECT_FALSE(feedback->checkButton()->isHidden());
    // No lookup has run yet, so it is unknown whether the server carried out the command. Checking
    // is on offer, repeating is not.
    EXPECT_TRUE(feedback->retryButton()->isHidden());
    // Three commands have been posted by now: the saved one, the rejected one and the one still
    // processing. The last holds the id that the lookup path and its reply must carry.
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
    // The lookup reply arrives some time after the click, so the callback counter is polled. It
    // started at 0 and has to read 1.
    ASSERT_TRUE(test::waitUntil([&] { return settled == 1; }));
    EXPECT_EQ(feedback->heading(), QStringLiteral("已保存"));
}

// The first argument after the page picks the wording. For a sent command the question is about
// checking the result and the noun does not appear; for an unsent draft the noun goes into both
// title and message, as the 名称 and 修改 rows show.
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
        // The task stays unfinished while its dialog is open, so the probe keeps it running while
        // the test reads and answers the question.
        test::TaskProbe<bool> asking(confirmDiscardBookmarkDraft(page, c.sent, c.noun));
        advance(300ms);
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialogTitle(), c.title);
        // The alert wraps its content in its own line spacing.
        EXPECT_TRUE(dialogText().contains(c.message)) << dialogText().toStdString();
        const QList<QWidget *> actions = dialog()->actions();
        // A fatal check, because both actions are indexed right below.
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(qobject_cast<QPushButton *>(actions[0])->text(), QStringLiteral("继续编辑"));
        EXPECT_EQ(qobject_cast<QPushButton *>(actions[1])->text(), QStringLiteral("离开页面"));
        // Each row also chooses the answer. The sent row clicks index 1, 离开页面, and must yield
        // true; the draft rows click index 0, 继续编辑, and must yield false. That is why the result
        // can be compared with c.sent.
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

// Covers the wrapper's two callbacks independently: Escape typed into the wrapped field, and the
// app lifecycle reaching Resumed.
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
    // Keys other than Escape must still get to the field: the letter is typed and the back count
    // stays at 1.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(field->text(), QStringLiteral("a"));

    // Arriving at Resumed is what counts. The sequence Resumed, Hidden, Resumed gives 1, 1, 2, so
    // going to Hidden adds nothing.
    lifecycle.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(resumes, 1);
    lifecycle.moveTo(AppLifecycleState::Hidden);
    EXPECT_EQ(resumes, 1);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(resumes, 2);
    // The wrapper was given the address of a local lifecycle and callbacks that refer to local
    // counters. Left to its parent page, it would outlive all of them.
    delete wrapper;
}

class BookmarkNameEditorTest : public BookmarkGroupKitTest
{
protected:
    // Optional so that one test can open several editors in turn: emplace() drops the finished
    // probe and starts a new one.
    std::optional<test::TaskProbe<void>> showing;

    // Without a group the editor creates one (创建分组); with a group it renames it (保存名称). The result
    // is null if no editor appeared, so callers assert on it before use.
    BookmarkNameEditor *open(std::optional<BookmarkGroup> group = std::nullopt)
    {
        // The snapshot is loaded before the editor opens, so the existing name 旅行 is there to
        // compare typed names with.
        test::runTask(controller().reload());
        showing.emplace(showBookmarkNameEditor(page, *container, std::move(group)));
        advance(300ms);
        return window.findChild<BookmarkNameEditor *>();
    }
    // A missing label and a hidden one both read as an empty string, so expecting an empty error
    // means that no message is visible.
    QString errorShown(BookmarkNameEditor *editor) const
    {
        auto *error = editor->findChild<QLabel *>(QStringLiteral("bookmark-name-error"));
        return error && !error->isHidden() ? error->text() : QString();
    }
    QString counter(BookmarkNameEditor *editor) const
    {
        return editor->findChild<QLabel *>(QStringLiteral("bookmark-name-counter"))->text();
    }
    // Finishes running transitions on each call, which lets it serve as a waitUntil() condition: a
    // closing animation that starts between two polls is completed by the next one. It is false if
    // no editor was opened.
    bool closed()
    {
        finishTransitions();
        return showing && showing->done();
    }
    // The editor asks before a changed name is lost; "继续编辑" keeps it open
    // with the name as it was typed.
    void keepEditingWhenAsked(BookmarkNameEditor *editor)
    {
        advance(300ms);
        // A fatal failure returns from this helper alone, not from the test, which is why callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialogTitle(), QStringLiteral("放弃未保存的名称？"));
        qobject_cast<QPushButton *>(dialog()->actions()[0])->click(); // 继续编辑
        finishTransitions();
        EXPECT_FALSE(closed());
        // The expected text is fixed, so callers must have typed 旅行记 before they trigger the
        // question.
        EXPECT_EQ(editor->field()->text(), QStringLiteral("旅行记"));
    }
};

TEST_F(BookmarkNameEditorTest, TheCounterAndTheErrorFollowTheText)
{
    BookmarkNameEditor *editor = open();
    ASSERT_TRUE(editor);
    // The counter works on the trimmed text: two spaces count as 0, and 新分组 with a space on each
    // side counts as 3. The 21 letters go one past the limit and are still counted in full, giving
    // 21 / 20, so the field does not cut the input short.
    const struct
    {
        QString text;
        QString counter;
        QString error;
        bool canSave;
    } cases[] = {
        // An empty field says nothing, but cannot be saved either.
        {QString(), QStringLiteral("0 / 20"), QString(), false},
        {QStringLiteral("  "), QStringLiteral("0 / 20"), QStringLiteral("请输入分组名称"), false},
        {QStringLiteral("旅行"), QStringLiteral("2 / 20"),
         QStringLiteral("已有同名分组，请换个名称"), false},
        {QStringLiteral(" 新分组 "), QStringLiteral("3 / 20"), QString(), true},
        {QString(21, QLatin1Char('a')), QStringLiteral("21 / 20"),
         QStringLiteral("名称最多 20 个字符"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Counter, error and button are read directly after setText(), so the editor must bring
        // all three up to date while handling the change.
        editor->field()->setText(c.text);
        EXPECT_EQ(counter(editor), c.counter);
        EXPECT_EQ(errorShown(editor), c.error);
        EXPECT_EQ(editor->saveButton()->isEnabled(), c.canSave);
    }
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("创建分组"));
    snapshot(QStringLiteral("bookmark_name_editor"));
}

TEST_F(BookmarkNameEditorTest, SavingCreatesTheGroupAndCloses)
{
    server.on("POST", kCommands, [](const test::RecordedRequest &request) {
        return test::FakeReply::envelope({{"operation_id", request.jsonBody()["operation_id"]},
                                          {"kind", "create_group"},
                                          {"state", "succeeded"},
                                          {"result", groups(4)}});
    });
    BookmarkNameEditor *editor = open();
    ASSERT_TRUE(editor);
    // The spaces on both sides are there to be removed: the name in the request must be exactly
    // 美食.
    editor->field()->setText(QStringLiteral("  美食  "));
    // Return in the field has to save as the button would, and the single request checked below
    // shows that it submits once.
    QTest::keyClick(editor->field(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return closed(); }));
    const auto sent = server.requestsTo("POST", kCommands);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody()["name"], "美食");
}

TEST_F(BookmarkNameEditorTest, EscapeAsksOnlyWhenTheNameChanged)
{
    BookmarkNameEditor *editor =
        open(BookmarkGroup{QStringLiteral("g1"), QStringLiteral("旅行"), std::nullopt});
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("保存名称"));
    // The name equals that of g1 in the loaded snapshot. It must not be reported as a change, so
    // saving stays off until the text differs.
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "its own name is no change";
    editor->field()->setText(QStringLiteral("旅行记"));
    editor->field()->setFocus();
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(keepEditingWhenAsked(editor));

    // Typing the original name back makes the editor unchanged again. What matters is the
    // difference from the starting name, not whether the field was edited, so this Escape closes
    // without a question.
    editor->field()->setText(QStringLiteral("旅行"));
    editor->field()->setFocus();
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return closed(); }));
    EXPECT_FALSE(dialog());
    EXPECT_EQ(server.count("POST", kCommands), 0);
}

// Each gesture is tried on two editors: an untouched one that closes at once, and a changed one
// that is first kept open and then left. The snapshot on the server stays the same, so every round
// starts alike.
TEST_F(BookmarkNameEditorTest, AClickBesideOrBackClosesAnUntouchedEditorAndAsksForAChangedOne)
{
    const QPoint beside(20, 20);
    for (const test::DismissGesture g : test::kDismissGestures) {
        SCOPED_TRACE(g.what);
        const BookmarkGroup group{QStringLiteral("g1"), QStringLiteral("旅行"), std::nullopt};
        ASSERT_TRUE(open(group));
        // The page is itself a button, so a click that fell through the sheet would be recorded
        // here.
        QSignalSpy pageClicks(page, &QAbstractButton::clicked);
        clickAt(beside, g.button);
        ASSERT_TRUE(test::waitUntil([&] { return closed(); }));
        EXPECT_FALSE(dialog()) << "nothing to lose: no question";
        EXPECT_EQ(pageClicks.count(), 0) << "the click stays with the sheet";

        BookmarkNameEditor *editor = open(group);
        ASSERT_TRUE(editor);
        editor->field()->setText(QStringLiteral("旅行记"));
        clickAt(beside, g.button);
        ASSERT_NO_FATAL_FAILURE(keepEditingWhenAsked(editor));

        // The first question was answered with 继续编辑, so the name is still unsaved and the same
        // gesture must ask again. This time the answer is to leave.
        clickAt(beside, g.button);
        advance(300ms);
        ASSERT_TRUE(dialog());
        qobject_cast<QPushButton *>(dialog()->actions()[1])->click(); // 离开页面
        ASSERT_TRUE(test::waitUntil([&] { return closed(); }));
        EXPECT_EQ(server.count("POST", kCommands), 0);
    }
}

TEST_F(BookmarkNameEditorTest, AnotherAccountClosesTheEditorWithoutSaving)
{
    BookmarkNameEditor *editor = open();
    ASSERT_TRUE(editor);
    editor->field()->setText(QStringLiteral("新分组"));
    // The typed name is unsaved, yet the editor has to go without asking. A question would wait
    // for an answer nobody gives here, and the wait for closing would fail.
    container->read(sessionStoreProvider.notifier()).clear();
    ASSERT_TRUE(test::waitUntil([&] { return closed(); }));
    EXPECT_EQ(server.count("POST", kCommands), 0);
}

TEST_F(BookmarkGroupKitTest, TheDeleteQuestionMentionsTheCountOnlyWhenKnown)
{
    const QString rest = QStringLiteral("组内全部内容会回到「未分组」，仍保留收藏。");
    // With a count of 3 the message starts with 当前可查看 3 条。 and the rest follows. With no count
    // that sentence is left out altogether instead of showing a zero.
    EXPECT_EQ(bookmarkGroupDeleteMessage({QStringLiteral("g1"), QStringLiteral("旅行"), 3}),
              QStringLiteral("当前可查看 3 条。") + rest);
    EXPECT_EQ(
        bookmarkGroupDeleteMessage({QStringLiteral("g1"), QStringLiteral("旅行"), std::nullopt}),
        rest);

    test::runTask(controller().reload());
    test::TaskProbe<std::optional<bool>> keeping(deleteBookmarkGroup(
        page, *container, {QStringLiteral("g1"), QStringLiteral("旅行"), std::nullopt}));
    advance(300ms);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialogTitle(), QStringLiteral("删除「旅行」？"));
    qobject_cast<QPushButton *>(dialog()->actions()[0])->click(); // 保留分组
    finishTransitions();
    ASSERT_TRUE(test::waitUntil([&] { return keeping.done(); }));
    // Keeping the group yields an empty optional, not false, so a caller can tell that no deletion
    // was attempted.
    EXPECT_FALSE(keeping.value().has_value());
    EXPECT_EQ(server.count("POST", kCommands), 0);
}

TEST_F(BookmarkGroupKitTest, TheRemovalCardOffersARetryOnlyAfterACheckFoundTheBookmark)
{
    feedback = new BookmarkOperationFeedback(*container, {}, {}, page);
    test::runTask(controller().reload());
    const QString removal = QStringLiteral("/api/v1/posts/15/bookmark");
    // The removal is answered with the post still bookmarked. That contradicts the request, so
    // unfavorite() reports false and the card asks for a check instead of claiming success or
    // failure.
    server.enqueue("DELETE", removal, test::FakeReply::envelope({{"is_bookmarked", true}}));
    EXPECT_FALSE(test::runTask(controller().unfavorite(QStringLiteral("15"))));
    EXPECT_EQ(feedback->removalText(), QStringLiteral("结果待确认，请核对收藏状态"));
    EXPECT_FALSE(feedback->removalCheckButton()->isHidden());
    EXPECT_TRUE(feedback->removalRetryButton()->isHidden());
    EXPECT_TRUE(feedback->heading().isEmpty()) << "no group command to speak of";

    // The status lookup confirms that the bookmark is still there, and this is what brings up the
    // retry button.
    server.on("GET", QStringLiteral("/api/v1/me/bookmarks/15/status"),
              test::FakeReply::envelope({{"post_id", "15"}, {"bookmarked", true}}));
    feedback->removalCheckButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !feedback->removalRetryButton()->isHidden(); }));

    // The retry asks first; only a yes sends the removal again.
    server.enqueue("DELETE", removal, test::FakeReply::envelope({{"is_bookmarked", false}}));
    feedback->removalRetryButton()->click();
    advance(300ms);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialogTitle(), QStringLiteral("重试取消这条收藏？"));
    // Opening the question sends nothing: the one DELETE counted so far is the original removal.
    EXPECT_EQ(server.count("DELETE", removal), 1);
    qobject_cast<QPushButton *>(dialog()->actions()[1])->click();
    finishTransitions();
    // The second DELETE is answered with is_bookmarked false, which settles the removal. With no
    // group command to report either, the whole panel hides.
    ASSERT_TRUE(test::waitUntil([&] { return feedback->isHidden(); }));
    EXPECT_EQ(server.count("DELETE", removal), 2);
}

} // namespace
} // namespace orvat
