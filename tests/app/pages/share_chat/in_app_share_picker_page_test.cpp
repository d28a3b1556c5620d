/*
 * Runs the in-app share picker in a real router window with scripted recipient lists and a
 * scripted message send, and checks what can be chosen, what is shown and when the page closes. A
 * test builds a PickerScreen, opens the page with open(), acts through click() and dialogButton(),
 * and calls finishTransitions() to move the virtual clock before it reads the result. The send
 * looks at SendScript while it runs, so a test sets `result` and `hold` before it presses the send
 * button. `closed` turns true when the picker's coroutine returns, which is how a test tells
 * leaving from staying.
 */
#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/share_chat/in_app_share_picker_page.h"
#include "app/pages/share_chat/share_recipient_list_view.h"
#include "app/services/share/in_app_share_sender.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/viewmodels/share_chat/share_chat_recipients.h"
#include "framework/async/shared_task.h"
#include "framework/async/spawn.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

using Recipients = AsyncValue<QList<ChatShareRecipient>>;

// A one-to-one recipient. Leave searchText empty when the test does not search for the row by
// anything beyond its title.
ChatShareRecipient peer(const QString &imUserId, const QString &title,
                        const QString &searchText = {})
{
    ChatShareRecipient r;
    r.conversation = {ImConversationKind::c2c, imUserId};
    r.title = title;
    r.searchText = searchText;
    return r;
}

// A group recipient. Passing std::nullopt as chatGroupId makes the row one whose group data is
// unavailable: it is listed with a note, cannot be chosen and offers a refresh spot.
ChatShareRecipient group(const QString &imGroupId, const QString &title,
                         std::optional<qint64> chatGroupId)
{
    ChatShareRecipient r;
    r.conversation = {ImConversationKind::group, imGroupId};
    r.title = title;
    r.chatGroupId = chatGroupId;
    return r;
}

// The link being shared. The restricted form loses its summary but keeps its title, so the
// confirmation can still name the content without describing it.
ShareLink link(bool restricted = false)
{
    ShareLink l;
    l.shareId = 3;
    l.shareUrl =
        QStringLiteral("https://share.example/s/abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG");
    l.presentation.title = QStringLiteral("周末去山里看云海");
    l.presentation.summary = QStringLiteral("凌晨四点出发，带上热水");
    if (restricted) {
        l.disclosureMode = ShareLink::restrictedMode();
        l.presentation.summary.clear();
    }
    return l;
}

// How the scripted send ends, and whether it waits for the test first.
struct SendScript
{
    // Read when the send ends, not when it starts. The unknown state makes the send throw, the
    // sent state gives a sent message, and other states give a failed one.
    ChatShareSendResult result = ChatShareSendResult::delivered();
    // When true, a send suspends on `release` after it has been recorded in `sent`, which keeps
    // the page in its sending state for as long as the test needs.
    bool hold = false;
    // Completed by the test with setDone() to let a held send go on.
    SharedTaskSource<> release;
    // The conversation keys in the order of the sends, for example "group:@TGS#ok". A send that
    // later fails is listed too, so an empty list proves that no send was started.
    QStringList sent;
};

// Gives ensureConnected a task that finishes without waiting.
QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<bool> yes()
{
    co_return true;
}

// Plays the message service for one send. The key is taken by value because the coroutine may
// suspend, while `script` is a plain pointer and must outlive the send; PickerScreen owns it as a
// member.
QCoro::Task<ImMessagePtr> scriptedSend(SendScript *script, ImConversationKey key)
{
    // Recorded before the wait, so a test can count a send that is still held.
    script->sent.append(key.value());
    if (script->hold)
        co_await script->release.task();
    // The sendText operation has already called onCreated() by now, so the sender learns that the
    // message exists but not how it ended. That is what brings up the page's unknown outcome.
    if (script->result.state == ChatShareSendState::unknown)
        throw std::runtime_error("lost after creation");
    ImMessage message;
    message.conversationKey = key;
    // A failed delivery comes back as an ordinary message marked failed, not as an exception, so
    // it takes another path through the sender than the throw above.
    message.delivery = script->result.state == ChatShareSendState::sent
                           ? ImMessageDeliveryState::sent
                           : ImMessageDeliveryState::failed;
    co_return makeImMessage(std::move(message));
}

// A window like the app's: a provider scope signed in as user 42, a router
// showing "/post" (a label) that also knows the conversation routes, and the
// picker's lists and sender given by the test.
class PickerScreen
{
public:
    // The lists are fixed here for the life of the screen, so a test that needs other lists has to
    // build another screen. The send script can still be changed after construction.
    PickerScreen(Recipients chats, Recipients friends)
    {
        applyAppTheme();
        // The closures keep a pointer to the member, not a copy, so changes a test makes to
        // `script` later reach the next send.
        SendScript *s = &script;
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            sessionPersistenceProvider.overrideWithValue(
                std::static_pointer_cast<SessionPersistence>(
                    std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            shareChatRecipientsProvider.overrideWith([chats](Ref &) { return chats; }),
            shareFriendRecipientsProvider.overrideWith([friends](Ref &) { return friends; }),
            chatGroupConversationProfilesProvider.overrideWith(
                [this](Ref) -> QCoro::Task<ChatGroupConversationProfiles> {
                    // Counts how often the provider is built, not how often it is read. A cached
                    // value does not run this closure, so a higher count means the value was
                    // thrown away and read again.
                    ++profileReads;
                    return noProfiles();
                }),
            inAppShareSenderProvider.overrideWith([s, this](Ref &) {
                // Just the operations around the sender are replaced. The InAppShareSender built
                // from them is the app's own class, so its handling of the outcomes is tested
                // along with the page.
                InAppShareSenderOperations operations;
                operations.ensureConnected = [] { return nothing(); };
                operations.canSendTo = [](QString) { return yes(); };
                operations.readReceiptsEnabled = [](qint64, QString) { return yes(); };
                operations.setGroupReadReceipts = [](QString, bool) {};
                operations.sendText = [s](ImConversationKey key, QString, ImSendOptions,
                                          std::function<void()> onCreated) {
                    // Reported before the scripted coroutine starts, so whatever result the script
                    // holds arrives after the message was created. Calling it later would change
                    // what a throw means to the sender.
                    onCreated();
                    return scriptedSend(s, std::move(key));
                };
                // The sender shares the window's virtual clock, so time on it moves when the test
                // advances it and not while the test merely waits.
                return std::make_shared<InAppShareSender>(std::move(operations),
                                                          std::shared_ptr<Clock>(clock));
            }),
        };
        // The scope below is built on a reference to this container, so the container has to exist
        // first and stay until the window is gone.
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));

        RouterConfig config;
        config.initialLocation = QStringLiteral("/post");
        // The conversation route is needed because the view for an unknown outcome leads to the
        // chat. A label page is enough there, as the test looks only at the location.
        config.routes = {
            Route{.path = QStringLiteral("/post"), .builder = labelPage},
            Route{.path = QStringLiteral("/conversations/:kind/:id"), .builder = labelPage},
        };
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(*m_container);
        layout->addWidget(scope);
        // Parented to the scope, so the router dies with the window; m_router is a QPointer for
        // that reason.
        m_router = new Router(std::move(config), scope);
        auto *view = new RouterView(m_router);
        // Set before any page is opened, so that overlay timing follows the virtual clock and
        // finishTransitions() can bring it to an end.
        setOverlayClock(view->overlay(), clock.get());
        scope->setChild(view);
        m_window->resize(390, 760);
        m_window->show();
        drainEvents();
    }

    // The window goes first, and the events its teardown leaves behind are drained while the
    // container, the clock, `script` and `closed` still exist for them to use.
    ~PickerScreen()
    {
        m_window.reset();
        drainEvents();
    }

    // A separate coroutine, so that the provider's closure only returns its task and none of the
    // closure's captures has to survive a suspension.
    static QCoro::Task<ChatGroupConversationProfiles> noProfiles() { co_return {}; }

    // Declared first, so it is destroyed last: the container's overrides hold its messenger and
    // log.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    SendScript script;
    int profileReads = 0;
    // Written through a pointer by keepOpen() when the picker returns, whether it was left by the
    // back button, by a finished send or by opening the chat.
    bool closed = false;

    ProviderContainer &container() { return *m_container; }
    QWidget &window() { return *m_window; }
    // The page on top of the stack: the label page before open(), the picker while it is open, and
    // the page beneath once it has closed.
    QWidget *routePage() const { return m_router->rootNavigator()->topPage(); }
    QString location() const { return m_router->location(); }

    // Opens the picker over the current page and returns it, or null if none appeared. The opening
    // coroutine lasts until the picker closes, so it is spawned here; waiting for it would never
    // get as far as the test's own steps.
    InAppSharePickerPage *open(ShareLink shared = link())
    {
        spawn(keepOpen(routePage(), std::move(shared), &closed), QStringLiteral("test.share"));
        finishTransitions();
        const auto pages = m_window->findChildren<InAppSharePickerPage *>();
        return pages.isEmpty() ? nullptr : pages.first();
    }

    // The text of the toast showing now, looked up from the top page. It is empty when there is no
    // page, no presenter or no toast, so an empty string also means that nothing is shown.
    QString toast() const
    {
        QWidget *anchor = routePage();
        OrvatToastPresenter *presenter = anchor ? OrvatToastPresenter::of(anchor) : nullptr;
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }

    void finishTransitions()
    {
        // The order matters. Moving the clock ends the transitions, which may schedule widgets for
        // deletion; Qt delivers those deferred deletes here only because they are sent explicitly;
        // the last drain then handles what the deletions caused.
        clock->advance(400ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }

    // Clears the session in this screen's own container, as a sign-out elsewhere in the app would,
    // while the picker stays open.
    void signOut() { m_container->read(sessionStoreProvider.notifier()).clear(); }

private:
    // Takes the link by value because it has to live across the wait. The flag is set only after
    // the picker has returned, so it stays false for as long as the page is open.
    static QCoro::Task<> keepOpen(QWidget *context, ShareLink shared, bool *closed)
    {
        co_await openInAppSharePicker(context, std::move(shared));
        *closed = true;
    }

    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

// Tests choose these by row number: 0 is a person, 1 a group that can be chosen, 2 a group without
// a chat group id. Adding or moving an entry changes what those numbers mean.
const QList<ChatShareRecipient> kChats{
    peer(QStringLiteral("im_maple"), QStringLiteral("枫")),
    group(QStringLiteral("@TGS#ok"), QStringLiteral("读书会"), 31),
    group(QStringLiteral("@TGS#gone"), QStringLiteral("旧群"), std::nullopt),
};
// The search texts differ so that a search can match one friend and not the other. "ABC" is in
// upper case to show that typing "abc" still finds it.
const QList<ChatShareRecipient> kFriends{
    peer(QStringLiteral("im_a"), QStringLiteral("阿青"), QStringLiteral("阿青 ABC")),
    peer(QStringLiteral("im_b"), QStringLiteral("小白"), QStringLiteral("小白 zz")),
};

// Reads the accessible text instead of painted pixels. That text also carries the note on an
// unavailable group, so row 2 of kChats reads as its title followed by the note.
QStringList titles(ShareRecipientListView *list)
{
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out.append(list->model()->index(i, 0).data(Qt::AccessibleTextRole).toString());
    return out;
}

// The status may be a label or a button, so both casts are tried. A null status or another kind of
// widget gives an empty string, because qobject_cast returns null for them.
QString statusText(InAppSharePickerPage *page, InAppSharePickerPage::Tab tab)
{
    QWidget *status = page->listStatus(tab);
    if (auto *label = qobject_cast<QLabel *>(status))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(status))
        return button->text();
    return {};
}

// Clicks the middle of a row, or `at` in viewport coordinates. A default QPoint counts as null and
// selects the middle, so the exact point (0, 0) cannot be asked for. The event goes to the
// viewport because that is where an item view receives its mouse input.
void click(ShareRecipientListView *list, int row, QPoint at = {})
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.isNull() ? rect.center() : at);
}

// Matches the whole button text and returns null when no action has it. The dialog itself must not
// be null.
QPushButton *dialogButton(OrvatAlertDialog *dialog, const QString &label)
{
    for (QWidget *action : dialog->actions()) {
        auto *button = qobject_cast<QPushButton *>(action);
        if (button && button->text() == label)
            return button;
    }
    return nullptr;
}

// Takes in nested labels and does not look at visibility, so a match says that the dialog or view
// holds the text, not that it is on screen.
QStringList labelsIn(QWidget *widget)
{
    QStringList out;
    for (QLabel *label : widget->findChildren<QLabel *>())
        out.append(label->text());
    return out;
}

TEST(InAppSharePickerPage, ListsChatsAndFriendsAndSearchesBoth)
{
    PickerScreen screen(Recipients::data(kChats), Recipients::data(kFriends));
    InAppSharePickerPage *page = screen.open();
    ASSERT_TRUE(page);
    using Tab = InAppSharePickerPage::Tab;
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("发送给好友／聊天"));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索聊天或好友"));
    EXPECT_EQ(page->tabBar()->labels(),
              QStringList({QStringLiteral("聊天"), QStringLiteral("好友")}));
    EXPECT_EQ(titles(page->list(Tab::chats)),
              QStringList({QStringLiteral("枫"), QStringLiteral("读书会"),
                           QStringLiteral("旧群，群资料暂不可用")}));

    // "abc" occurs only in the search text "阿青 ABC", so one friend remains and no chat does, which
    // turns the chats list to its no-match status. The lists are read without moving the clock, so
    // filtering has to take effect at once.
    QTest::keyClicks(page->searchField(), QStringLiteral("abc"));
    EXPECT_EQ(titles(page->list(Tab::friends)), QStringList{QStringLiteral("阿青")});
    EXPECT_EQ(statusText(page, Tab::chats), QStringLiteral("没有找到匹配的聊天或好友"));
    // Clearing the search has to bring back the friend that was filtered out, not just stop
    // further filtering.
    page->setSearchText(QString());
    EXPECT_EQ(titles(page->list(Tab::friends)).size(), 2);

    // The transition is finished before each snapshot, so the picture shows a settled tab and not
    // a moment of the animation.
    page->showTab(Tab::friends);
    screen.finishTransitions();
    saveSnapshots(*page, QStringLiteral("share_picker_friends"));
    page->showTab(Tab::chats);
    screen.finishTransitions();
    saveSnapshots(*page, QStringLiteral("share_picker_chats"));
}

TEST(InAppSharePickerPage, EachListSaysWhyItShowsNoRows)
{
    using Tab = InAppSharePickerPage::Tab;
    // Both lists get the same value in a case. Loading and failure read alike on both tabs, but
    // the empty texts differ, because an empty chats tab can still point the user to the friends
    // tab.
    const struct
    {
        const char *name;
        Recipients value;
        QString chats;
        QString friends;
    } cases[] = {
        {"loading", Recipients::loading(), QStringLiteral("正在读取列表…"),
         QStringLiteral("正在读取列表…")},
        {"failed", Recipients::error(std::runtime_error("offline")),
         QStringLiteral("列表读取失败，点击重试"), QStringLiteral("列表读取失败，点击重试")},
        {"empty", Recipients::data({}), QStringLiteral("暂无聊天，可从好友中选择"),
         QStringLiteral("暂无可发送的好友")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PickerScreen screen(c.value, c.value);
        InAppSharePickerPage *page = screen.open();
        ASSERT_TRUE(page);
        EXPECT_EQ(statusText(page, Tab::chats), c.chats);
        EXPECT_EQ(statusText(page, Tab::friends), c.friends);
    }
}

TEST(InAppSharePickerPage, AnUnavailableGroupCannotBeChosenOnlyReadAgain)
{
    PickerScreen screen(Recipients::data(kChats), Recipients::data(kFriends));
    // Makes sure the provider has been built before the count is noted. Otherwise its first build
    // could be taken for the reload that the refresh spot should cause.
    screen.container().read(chatGroupConversationProfilesProvider);
    const int reads = screen.profileReads;
    InAppSharePickerPage *page = screen.open();
    ASSERT_TRUE(page);
    ShareRecipientListView *list = page->list(InAppSharePickerPage::Tab::chats);
    // Hits the middle of the row, away from the refresh spot. On a row that can be chosen, the
    // same click opens the confirmation.
    click(list, 2);
    screen.finishTransitions();
    EXPECT_FALSE(page->isConfirming());
    EXPECT_FALSE(page->confirmation());

    // Only a row with unavailable group data has a refresh spot, so row 0 gives an empty rect. The
    // assertion comes first because the click below needs a real spot to aim at.
    const QRect refresh = list->refreshRect(2);
    ASSERT_FALSE(refresh.isEmpty());
    EXPECT_TRUE(list->refreshRect(0).isEmpty());
    click(list, 2, refresh.center());
    // The click only needs to drop the cached profiles; this read makes sure they are built again
    // if nothing else has asked for them. The count must rise by exactly one.
    screen.container().read(chatGroupConversationProfilesProvider);
    EXPECT_EQ(screen.profileReads, reads + 1);
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("重新读取群资料"));
}

TEST(InAppSharePickerPage, TheConfirmationNamesTheRecipientAndWhatTheyWillSee)
{
    // The two rounds are opposites: an open link shows its summary and no access note, a
    // restricted link shows the note and no summary. Comparing with `restricted` lets the same
    // lines check both.
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted);
        PickerScreen screen(Recipients::data(kChats), Recipients::data(kFriends));
        InAppSharePickerPage *page = screen.open(link(restricted));
        ASSERT_TRUE(page);
        click(page->list(InAppSharePickerPage::Tab::chats), 0);
        screen.finishTransitions();
        OrvatAlertDialog *dialog = page->confirmation();
        ASSERT_TRUE(dialog);
        const QStringList shown = labelsIn(dialog);
        EXPECT_TRUE(shown.contains(QStringLiteral("确认发送")));
        EXPECT_TRUE(shown.contains(QStringLiteral("发送给：枫")));
        EXPECT_TRUE(shown.contains(QStringLiteral("周末去山里看云海")));
        EXPECT_EQ(shown.contains(QStringLiteral("对方打开后仍需符合内容访问条件")), restricted);
        EXPECT_EQ(shown.contains(QStringLiteral("凌晨四点出发，带上热水")), !restricted);
        if (!restricted) {
            saveSnapshots(screen.window(), QStringLiteral("share_picker_confirm"));
        }
        // Cancelling sends nothing and lets another row be chosen.
        QTest::mouseClick(dialogButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
        screen.finishTransitions();
        EXPECT_FALSE(page->isConfirming());
        EXPECT_TRUE(screen.script.sent.isEmpty());
    }
}

TEST(InAppSharePickerPage, WhileSendingTheBannerShowsAndThePageCannotBeLeft)
{
    PickerScreen screen(Recipients::data(kChats), Recipients::data(kFriends));
    // Set before the send button is pressed, because the send looks at it as soon as it has been
    // recorded.
    screen.script.hold = true;
    InAppSharePickerPage *page = screen.open();
    ASSERT_TRUE(page);
    click(page->list(InAppSharePickerPage::Tab::chats), 1);
    screen.finishTransitions();
    QTest::mouseClick(dialogButton(page->confirmation(), QStringLiteral("发送")), Qt::LeftButton);
    screen.finishTransitions();
    // The send is now suspended on `release`, so the steps below all happen while it is running,
    // however far they move the clock.
    ASSERT_TRUE(page->isSending());
    EXPECT_TRUE(page->sendingBanner()->isVisible());
    EXPECT_EQ(page->sendingBanner()->text(), QStringLiteral("正在发送，请稍候…"));

    // Escape, the mouse's back button and the bar's back button all stay here.
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    QTest::mouseClick(page->list(InAppSharePickerPage::Tab::chats)->viewport(), Qt::BackButton);
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    screen.finishTransitions();
    EXPECT_FALSE(screen.closed);
    // A second row is not taken while the first send runs.
    click(page->list(InAppSharePickerPage::Tab::chats), 0);
    screen.finishTransitions();
    EXPECT_FALSE(page->confirmation());

    // Lets the held send finish with the script's default result, delivered, which is what closes
    // the page.
    screen.script.release.setDone();
    screen.finishTransitions();
    ASSERT_TRUE(waitUntil([&] { return screen.closed; }, 2000));
    // A single entry also proves that the click on row 0 during the send was ignored and not
    // queued for later.
    EXPECT_EQ(screen.script.sent, QStringList{QStringLiteral("group:@TGS#ok")});
    // The picker is gone by now, so the toast is found from the page beneath: it has to outlive
    // the page that caused it.
    EXPECT_EQ(screen.toast(), QStringLiteral("已发送"));
}

TEST(InAppSharePickerPage, AFailureStaysAndAnUnknownOutcomeLeadsToTheChat)
{
    PickerScreen screen(Recipients::data(kChats), Recipients::data(kFriends));
    screen.script.result = ChatShareSendResult::deliveryFailed();
    InAppSharePickerPage *page = screen.open();
    ASSERT_TRUE(page);
    ShareRecipientListView *chats = page->list(InAppSharePickerPage::Tab::chats);
    click(chats, 0);
    screen.finishTransitions();
    QTest::mouseClick(dialogButton(page->confirmation(), QStringLiteral("发送")), Qt::LeftButton);
    screen.finishTransitions();
    // Both flags have to clear before the row can be chosen again; the second half of the test
    // depends on that.
    ASSERT_TRUE(waitUntil([&] { return !page->isSending() && !page->isConfirming(); }, 2000));
    EXPECT_EQ(screen.toast(), QStringLiteral("消息未发送，请稍后重试"));
    EXPECT_FALSE(screen.closed);

    // The same page and the same row are used again, so this also shows that a failed send leaves
    // the picker usable.
    screen.script.result = ChatShareSendResult::outcomeUnknown();
    click(chats, 0);
    screen.finishTransitions();
    QTest::mouseClick(dialogButton(page->confirmation(), QStringLiteral("发送")), Qt::LeftButton);
    screen.finishTransitions();
    // The recipient is kept with the unknown outcome because the button in the result view has to
    // know which chat to open.
    ASSERT_TRUE(waitUntil([&] { return page->unknownRecipient().has_value(); }, 2000));
    screen.finishTransitions();
    ASSERT_TRUE(page->resultView()->isVisible());
    const QStringList shown = labelsIn(page->resultView());
    EXPECT_TRUE(shown.contains(QStringLiteral("发送结果待确认")));
    EXPECT_TRUE(shown.contains(QStringLiteral("请到聊天中查看，避免重复发送。")));
    saveSnapshots(*page, QStringLiteral("share_picker_unknown"));

    // Found by its object name, so renaming that object breaks this test even if the button looks
    // the same.
    auto *openChat =
        page->resultView()->findChild<QPushButton *>(QStringLiteral("share_chat_open_chat"));
    ASSERT_TRUE(openChat);
    EXPECT_EQ(openChat->text(), QStringLiteral("查看聊天"));
    QTest::mouseClick(openChat, Qt::LeftButton);
    screen.finishTransitions();
    ASSERT_TRUE(waitUntil([&] { return screen.location().startsWith("/conversations/"); }, 2000));
    // The kind and id of row 0 fill the route's two parameters. Only the start is compared, so the
    // location may carry more after the id.
    EXPECT_TRUE(screen.location().startsWith(QStringLiteral("/conversations/c2c/im_maple")));
    EXPECT_TRUE(screen.closed);
}

TEST(InAppSharePickerPage, SigningOutClosesTheConfirmationAndShowsOnlyTheSessionText)
{
    PickerScreen screen(Recipients::data(kChats), Recipients::data(kFriends));
    InAppSharePickerPage *page = screen.open();
    ASSERT_TRUE(page);
    click(page->list(InAppSharePickerPage::Tab::chats), 0);
    screen.finishTransitions();
    ASSERT_TRUE(page->confirmation());

    // The confirmation is still open here. It has to go together with the page's content, or a
    // message could be confirmed for a recipient chosen under the ended session.
    screen.signOut();
    screen.finishTransitions();
    EXPECT_FALSE(page->confirmation());
    EXPECT_FALSE(page->isConfirming());
    EXPECT_TRUE(page->sessionText()->isVisible());
    EXPECT_EQ(page->sessionText()->text(), QStringLiteral("登录状态已变化，请返回重试"));
    EXPECT_FALSE(page->searchField()->isVisible());
    EXPECT_TRUE(screen.script.sent.isEmpty());
    // Back still leaves.
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    screen.finishTransitions();
    EXPECT_TRUE(screen.closed);
}

} // namespace
