// What the user can do with one message of an open chat: which entries its
// menu offers, and copying, replying, locating, recalling (also when the
// service does not say whether the recall happened), deleting on this
// device, saving and opening attachments.

#include "app/constants/routes/app_routes.h"
#include "app/models/im/im_message_action_errors.h"
#include "app/services/media/attachment_errors.h"
#include "app/session/session_store.h"
#include "app/viewmodels/conversation/conversation_menu_entries.h"
#include "conversation_page_world.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const ImConversationKey kPeer{ImConversationKind::c2c, QStringLiteral("peer")};
const ImConversationKey kGroup{ImConversationKind::group, QStringLiteral("@TGS#g1")};

// Reduces entries to their visible text, so the table below checks wording and order, not what an
// entry triggers.
QStringList labels(const QList<ConversationMenuEntry> &entries)
{
    QStringList shown;
    for (const ConversationMenuEntry &entry : entries)
        shown.append(entry.label);
    return shown;
}

// One row of the menu table. The loop builds a default message and default facts, lets `setUp`
// change them, and compares the whole menu with `shown`, order included; an empty `shown` means no
// entries at all.
struct MenuCase
{
    const char *name;
    std::function<void(ImMessage &, ConversationMenuFacts &)> setUp;
    QStringList shown;
};

TEST(ConversationMessageMenu, OffersTheEntriesTheMessageAndThePageAllow)
{
    // The two-minute recall cases count from this moment, so they set `now` relative to it instead
    // of reading a real clock.
    const QDateTime sent = QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC);
    const QString copy = QStringLiteral("复制");
    const QString recall = QStringLiteral("撤回");
    const QString remove = QStringLiteral("删除");
    const QString reply = QStringLiteral("回复");
    const QString report = QStringLiteral("举报");
    const QString openLink = QStringLiteral("打开链接");
    const QString copyLink = QStringLiteral("复制链接");
    const MenuCase cases[] = {
        {"a received text",
         [](ImMessage &, ConversationMenuFacts &) {},
         {copy, remove, reply, report}},
        {"being recalled",
         [](ImMessage &, ConversationMenuFacts &f) { f.recallsInProgress = {"m1"}; },
         {}},
        {"being deleted",
         [](ImMessage &, ConversationMenuFacts &f) { f.deletesInProgress = {"m1"}; },
         {}},
        {"recalled",
         [](ImMessage &m, ConversationMenuFacts &) {
             // The message's own visibility empties the menu. The next case, where only
             // `recalledIds` names it, merely loses the delete entry.
             m.visibility = ImMessageVisibility::recalled;
         },
         {}},
        {"known recalled but listed before the event",
         [](ImMessage &, ConversationMenuFacts &f) { f.recalledIds = {"m1"}; },
         {copy, reply, report}},
        {"the offline snapshot",
         [](ImMessage &, ConversationMenuFacts &f) {
             f.snapshot = true;
             // The link is set to show that a snapshot ignores it: neither link entry appears,
             // only copy.
             f.link = QUrl("https://a.example/x");
         },
         {copy}},
        {"a picture in the offline snapshot copies its label",
         [](ImMessage &m, ConversationMenuFacts &f) {
             f.snapshot = true;
             m.kind = ImMessageKind::image;
             // On the live page a received picture has no copy entry, as a later case shows; in
             // the snapshot its label is what gets copied.
             m.text = QStringLiteral("[图片]");
         },
         {copy}},
        {"an empty text in the offline snapshot",
         [](ImMessage &m, ConversationMenuFacts &f) {
             f.snapshot = true;
             // Copy is the only entry a snapshot offers, and it needs some text, so nothing is
             // left here.
             m.text.clear();
         },
         {}},
        {"a media echo",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.providerMessageId = QStringLiteral("local-media:1");
             m.mine = true;
             m.kind = ImMessageKind::file;
             f.mediaEcho = true;
             // The link has no effect on a media echo. Its menu is made of `echoActions` alone, in
             // the order they are listed.
             f.link = QUrl("https://a.example/x");
             f.echoActions = {ConversationEchoAction::retry, ConversationEchoAction::removeLocal};
         },
         {QStringLiteral("重试"), QStringLiteral("移除本地记录")}},
        {"a media echo still sending",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.providerMessageId = QStringLiteral("local-media:1");
             // No `echoActions` are set, and the echo does not fall back to the entries of an
             // ordinary text, so its menu stays empty.
             f.mediaEcho = true;
         },
         {}},
        {"a failed text echo with a link pressed",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.providerMessageId = QStringLiteral("local-text:1");
             m.mine = true;
             m.delivery = ImMessageDeliveryState::failed;
             // Unlike the media echo, a text echo keeps the link entries. They come first,
             // followed by `echoActions` in their given order, which is why copy ends up last.
             f.link = QUrl("https://a.example/x");
             f.echoActions = {ConversationEchoAction::retry, ConversationEchoAction::removeLocal,
                              ConversationEchoAction::copy};
         },
         {openLink, copyLink, QStringLiteral("重试"), QStringLiteral("移除本地记录"), copy}},
        {"a link in a received text",
         [](ImMessage &, ConversationMenuFacts &f) { f.link = QUrl("https://a.example/x"); },
         {openLink, copyLink, copy, remove, reply, report}},
        {"an own text sent two minutes ago",
         [sent](ImMessage &m, ConversationMenuFacts &f) {
             m.mine = true;
             // The limit is inclusive: at exactly 120 seconds recall is still offered, and at 121
             // in the next case it is gone.
             f.now = sent.addSecs(120);
         },
         {copy, recall, remove, reply}},
        {"an own text a second later",
         [sent](ImMessage &m, ConversationMenuFacts &f) {
             m.mine = true;
             f.now = sent.addSecs(121);
         },
         {copy, remove, reply}},
        {"an own text still sending",
         [](ImMessage &m, ConversationMenuFacts &) {
             m.mine = true;
             // The default `now` is only 30 seconds after sending, so it is the delivery state and
             // not the age that withholds recall.
             m.delivery = ImMessageDeliveryState::sending;
         },
         {copy, remove, reply}},
        {"a received group text without a sequence",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             // Reporting a group message needs its sequence. The default one-to-one text has none
             // either and can still be reported.
             f.isGroup = true;
         },
         {copy, remove, reply}},
        {"a received group text with its sequence",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             m.sequence = 12;
             f.isGroup = true;
         },
         {copy, remove, reply, report}},
        {"an own group text asking for receipts",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             m.mine = true;
             m.sequence = 12;
             // Adds the entry for the members who have read it, right after copy. Recall is there
             // as well because the default `now` is within the limit; report is missing because
             // the message is the user's own.
             m.needsReadReceipt = true;
             f.isGroup = true;
         },
         {copy, QStringLiteral("已读成员"), recall, remove, reply}},
        {"a received file",
         [](ImMessage &m, ConversationMenuFacts &) {
             m.kind = ImMessageKind::file;
             // The label in `text` is not offered for copying on the live page; a save entry
             // placed before report takes part in the menu instead.
             m.text = QStringLiteral("[文件]");
         },
         {remove, reply, QStringLiteral("保存文件"), report}},
        {"a received picture",
         [](ImMessage &m, ConversationMenuFacts &) {
             m.kind = ImMessageKind::image;
             m.text = QStringLiteral("[图片]");
         },
         {remove, reply, QStringLiteral("另存为图片"), report}},
        {"a notice",
         [](ImMessage &m, ConversationMenuFacts &) { m.kind = ImMessageKind::system; },
         {}},
        {"a message without its sender",
         [](ImMessage &m, ConversationMenuFacts &) { m.senderImUserId = QStringLiteral(" "); },
         {copy, remove}},
        {"a group text a manager may pin",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             m.sequence = 12;
             f.isGroup = true;
             // The right to manage pins adds one entry at the very end. The same message without
             // that right, tested above, has the same menu otherwise.
             f.viewerCanManagePins = true;
         },
         {copy, remove, reply, report, QStringLiteral("置顶")}},
        {"the pinned one",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             m.sequence = 12;
             f.isGroup = true;
             f.viewerCanManagePins = true;
             // Changes the wording of the last entry from pinning to unpinning; its place stays
             // the same.
             f.isCurrentPinned = true;
         },
         {copy, remove, reply, report, QStringLiteral("取消置顶")}},
        {"while another pin changes",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             m.sequence = 12;
             f.isGroup = true;
             f.viewerCanManagePins = true;
             // While a pin change is running the pin entry disappears, though the viewer still has
             // the right to pin.
             f.pinChangeRunning = true;
         },
         {copy, remove, reply, report}},
        {"a blank text a manager may not pin",
         [](ImMessage &m, ConversationMenuFacts &f) {
             m.conversationKey = kGroup;
             m.sequence = 12;
             // Two spaces are enough for copy to be offered but not for pinning, which wants text
             // that is more than blanks.
             m.text = QStringLiteral("  ");
             f.isGroup = true;
             f.viewerCanManagePins = true;
         },
         {copy, remove, reply, report}},
    };
    // Message and facts are built anew for each case, so no case sees what another one set.
    for (const MenuCase &c : cases) {
        ImMessage message;
        message.providerMessageId = QStringLiteral("m1");
        message.conversationKey = kPeer;
        message.senderImUserId = QStringLiteral("peer");
        message.text = QStringLiteral("周末去爬山");
        message.sentAt = sent;
        ConversationMenuFacts facts;
        // Well inside the two-minute limit, so a case for an own message gets recall unless it
        // changes something that forbids it.
        facts.now = sent.addSecs(30);
        c.setUp(message, facts);
        // Runs after `setUp`, so a case only has to set `mine`. A sender that the case replaced
        // itself, such as the blank one, is left alone.
        if (message.mine && message.senderImUserId == QLatin1String("peer"))
            message.senderImUserId = QStringLiteral("u42");
        // The case name is printed on a mismatch, and as this is an EXPECT the remaining cases
        // still run.
        EXPECT_EQ(labels(conversationMessageMenu(message, facts)), c.shown) << c.name;
    }
}

TEST(ConversationMessageMenu, OnlyAnActiveGroupsOwnerOrAdministratorsManagePins)
{
    ChatGroupDetail active;
    active.status = QStringLiteral("active");
    active.membershipStatus = QStringLiteral("active");
    // Differs from `active` in the membership alone, so the refusal below can only come from that.
    ChatGroupDetail left = active;
    left.membershipStatus = QStringLiteral("none");
    const std::optional<QString> owner = QStringLiteral("owner");
    EXPECT_TRUE(viewerCanManageMessagePins(true, active, owner));
    // Missing group details do not block an administrator; only details that show an ended
    // membership do.
    EXPECT_TRUE(viewerCanManageMessagePins(true, std::nullopt, QStringLiteral("admin")));
    EXPECT_FALSE(viewerCanManageMessagePins(true, left, owner));
    EXPECT_FALSE(viewerCanManageMessagePins(true, active, QStringLiteral("member")));
    EXPECT_FALSE(viewerCanManageMessagePins(false, active, owner));
    // The role is unknown on the page so far: nobody pins.
    EXPECT_FALSE(viewerCanManageMessagePins(true, active, std::nullopt));
}

// ---- the actions on an open chat ------------------------------------------------

class ConversationMessageActionsTest : public ::testing::Test
{
protected:
    // An own text `m1` just sent, a received text `m2` and a received file `f1`.
    ConversationPageState &open()
    {
        // Must be in place before the page opens, since settling loads this list. The order also
        // fixes the rows: m1 is 0, m2 is 1 and f1 is 2.
        world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1, true),
                                chatMessage(world.peer, QStringLiteral("m2"), 2), file()};
        ConversationPageState &page = world.openPeer();
        EXPECT_TRUE(world.settle(page));
        // Needs the page, so `toasts` is null until a test has called `open()`.
        toasts = std::make_unique<ToastLog>(page);
        return page;
    }
    // Builds the received file `f1`, with a copy on this device only when a path is given. Tests
    // also hand the result straight to the page, so it need not be the same object as the listed
    // one.
    ImMessagePtr file(const QString &localPath = QString())
    {
        ImMessage m = *chatMessage(world.peer, QStringLiteral("f1"), 3);
        m.kind = ImMessageKind::file;
        m.text = QStringLiteral("[文件]");
        // An empty path becomes no value at all, so "not downloaded" is never expressed as an
        // empty string.
        m.file = ImFileContent{QStringLiteral("旅行计划.pdf"), 4096,
                               QStringLiteral("https://files.example/f1"),
                               localPath.isEmpty() ? std::nullopt : std::optional(localPath)};
        return makeImMessage(std::move(m));
    }
    // Finds a message in the page's current list, or returns null. Tests dereference the result
    // directly, so the id must be present. They call it again after a change, because a pointer
    // taken earlier may still be the old copy.
    static ImMessagePtr listed(const ConversationPageState &page, const QString &id)
    {
        for (const ImMessagePtr &m : page.messages()) {
            if (m->providerMessageId == id)
                return m;
        }
        return nullptr;
    }
    // Drains pending events before each look at the condition, so work queued by the fake service
    // or a coroutine can move on. The result has to be asserted, or a condition that never came
    // true would go unnoticed.
    bool until(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            drainEvents();
            return done();
        });
    }
    // When each call to one method was made, in call order, so that tests can check the gaps
    // between repeated calls.
    QList<std::chrono::milliseconds> callTimes(const QString &method) const
    {
        QList<std::chrono::milliseconds> times;
        for (const FakeImCall &call : world.fake->calls) {
            if (call.method == method)
                times.append(call.at);
        }
        return times;
    }
    // Makes the next recall end without a known result, which sends the page into its checks of
    // the history. Call it before `revokeMessage`.
    void recallIsLeftUnknown()
    {
        world.fake->script(QStringLiteral("revokeMessage"),
                           {0ms, false,
                            std::make_exception_ptr(ImRecallOutcomeUnknownException(
                                QStringLiteral("撤回请求超时，正在确认最终结果"), 6012))});
    }

    // Declared before `toasts` and therefore destroyed after it, so the log never outlives the
    // world that supplies the page it was made from.
    ConversationPageWorld world;
    std::unique_ptr<ToastLog> toasts;
};

TEST_F(ConversationMessageActionsTest, AnUnknownRecallConfirmedAtTheSecondCheckTurnsSilently)
{
    ConversationPageState &page = open();
    const ImMessagePtr own = listed(page, QStringLiteral("m1"));
    recallIsLeftUnknown();
    // Drops the history load made while opening, so the counts below cover the checks alone. The
    // scripted recall answer stays in force.
    world.fake->clearCalls();
    // Started in the background, because the recall waits on the test clock between checks and
    // only finishes once this test moves that clock.
    spawn(page.revokeMessage(own), QStringLiteral("test.recall"));
    // The first check comes at once, with no time passed. It still finds m1 unrecalled, so the
    // recall goes on waiting.
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("loadMessages")) == 1; }));
    EXPECT_TRUE(page.recallsInProgress().contains(QStringLiteral("m1")));
    // No menu while it runs.
    EXPECT_TRUE(page.messageActions(own).isEmpty());

    // The service's history shows the recalled copy from now on.
    world.fake->messages = {asRecalled(own)};
    // Brings on the second check. The recalled copy has to be in the fake before this, or the
    // check would find the old state again.
    world.advance(250ms);
    ASSERT_TRUE(until([&] { return !page.recallsInProgress().contains(QStringLiteral("m1")); }));
    EXPECT_EQ(listed(page, QStringLiteral("m1"))->visibility, ImMessageVisibility::recalled);
    EXPECT_TRUE(page.recalledIds().contains(QStringLiteral("m1")));
    // The user sees the message turn into a recalled one, and that is all: success by this route
    // shows no toast.
    EXPECT_TRUE(toasts->texts.isEmpty()) << toasts->texts.join(',').toStdString();
    // One check at once and one after 250 ms. Having found the answer, the page makes no third.
    EXPECT_EQ(world.fake->count(QStringLiteral("loadMessages")), 2);
    for (const FakeImCall &call : world.fake->calls) {
        if (call.method == QLatin1String("loadMessages")) {
            EXPECT_EQ(call.detail, QStringLiteral("c2c:peer#100"));
        }
    }
}

TEST_F(ConversationMessageActionsTest, AnUnknownRecallNoCheckConfirmsReturnsWithTheNotice)
{
    ConversationPageState &page = open();
    const ImMessagePtr own = listed(page, QStringLiteral("m1"));
    recallIsLeftUnknown();
    // The second check fails outright; the third still runs.
    world.fake->script(QStringLiteral("loadMessages"), {});
    // The empty script entry above uses up the first load, so this failure falls on the second.
    world.fake->failNext(QStringLiteral("loadMessages"), ImClientException(QStringLiteral("x")));
    world.fake->clearCalls();
    spawn(page.revokeMessage(own), QStringLiteral("test.recall"));
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("loadMessages")) == 1; }));
    // Moved in two steps so that each check runs at its own due time: 0, 250 and 1000 ms after the
    // recall's first check. The gaps asserted below are 250 and 750 ms.
    world.advance(250ms);
    world.advance(750ms);
    ASSERT_TRUE(until([&] { return !page.recallsInProgress().contains(QStringLiteral("m1")); }));
    EXPECT_EQ(toasts->texts, QStringList{QStringLiteral("撤回结果暂未确认，请稍后刷新聊天记录")});
    EXPECT_EQ(listed(page, QStringLiteral("m1"))->visibility, ImMessageVisibility::normal);
    const QList<std::chrono::milliseconds> checks = callTimes(QStringLiteral("loadMessages"));
    // An ASSERT, since the next lines index all three entries.
    ASSERT_EQ(checks.size(), 3);
    EXPECT_EQ(checks[1] - checks[0], 250ms);
    EXPECT_EQ(checks[2] - checks[1], 750ms);
    // Back to normal: its menu opens again.
    EXPECT_FALSE(page.messageActions(own).isEmpty());
}

TEST_F(ConversationMessageActionsTest, ARecallFailureToastsUnlessTheMessageTurnedOutRecalled)
{
    ConversationPageState &page = open();
    const ImMessagePtr own = listed(page, QStringLiteral("m1"));
    // Here the service gives a definite refusal, and the text it carries is what the toast shows.
    world.fake->failNext(QStringLiteral("revokeMessage"),
                         ImClientException(QStringLiteral("已超过消息可撤回时间"), 20016));
    runTask(page.revokeMessage(own));
    EXPECT_EQ(toasts->texts, QStringList{QStringLiteral("已超过消息可撤回时间")});
    EXPECT_TRUE(page.recallsInProgress().isEmpty());

    // The recall event wins the race with a failure: nothing to say.
    toasts->texts.clear();
    // The `true` holds the answer back until `releaseHung`, which leaves room for the recall event
    // to arrive first.
    world.fake->script(
        QStringLiteral("revokeMessage"),
        {0ms, true, std::make_exception_ptr(ImClientException(QStringLiteral("撤回消息失败")))});
    spawn(page.revokeMessage(own), QStringLiteral("test.recall"));
    // Two, because the failed attempt above is still in the record. It proves the second request
    // is under way before the event is sent.
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("revokeMessage")) == 2; }));
    world.fake->emitEvent(ImMessageRecalled{QStringLiteral("m1"), world.peer, std::nullopt});
    // The event has to be handled while the request still hangs; released earlier, the failure
    // would be shown as a toast.
    drainEvents();
    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return page.recallsInProgress().isEmpty(); }));
    EXPECT_TRUE(toasts->texts.isEmpty()) << toasts->texts.join(',').toStdString();
    EXPECT_EQ(listed(page, QStringLiteral("m1"))->visibility, ImMessageVisibility::recalled);
}

TEST_F(ConversationMessageActionsTest, ALocalDeleteSurvivesTheNextHistoryLoadAndLiveCopies)
{
    ConversationPageState &page = open();
    // The message is made the reply target first, so the test can see that deleting it also drops
    // the pending reply.
    page.setReplyTarget(listed(page, QStringLiteral("m2")));
    runTask(page.deleteMessage(listed(page, QStringLiteral("m2"))));
    EXPECT_EQ(toasts->texts, QStringList{QStringLiteral("已从本机删除")});
    EXPECT_EQ(idsOf(page.messages()), (QStringList{"m1", "f1"}));
    EXPECT_FALSE(page.replyTarget());
    EXPECT_EQ(world.fake->count(QStringLiteral("deleteMessageLocally")), 1);

    // The service still has it; this device never shows it again.
    runTask(page.refreshAfterRecovery());
    // The second way back in: a live copy, after the history reload above. The fake still lists
    // m2, so the page itself has to keep it out on both paths.
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m2"), 2)});
    drainEvents();
    EXPECT_EQ(idsOf(page.messages()), (QStringList{"m1", "f1"}));
}

TEST_F(ConversationMessageActionsTest, AFailedLocalDeleteKeepsTheMessageAndSaysWhy)
{
    ConversationPageState &page = open();
    world.fake->failNext(QStringLiteral("deleteMessageLocally"),
                         ImClientException(QStringLiteral("删除消息失败（错误码：6013）")));
    runTask(page.deleteMessage(listed(page, QStringLiteral("m2"))));
    // An error that is not from the chat client gets a general text, and its own "disk" never
    // reaches the user.
    world.fake->script(QStringLiteral("deleteMessageLocally"),
                       {0ms, false, std::make_exception_ptr(std::runtime_error("disk"))});
    runTask(page.deleteMessage(listed(page, QStringLiteral("m2"))));
    EXPECT_EQ(toasts->texts, (QStringList{QStringLiteral("删除消息失败（错误码：6013）"),
                                          QStringLiteral("删除消息失败，请稍后重试")}));
    EXPECT_EQ(idsOf(page.messages()), (QStringList{"m1", "m2", "f1"}));
    // The id must leave the set after a failure too, since a message being deleted has no menu and
    // could not be tried again.
    EXPECT_TRUE(page.deletesInProgress().isEmpty());
}

TEST_F(ConversationMessageActionsTest, ActionsWithoutASessionAskToSignInAgain)
{
    ConversationPageState &page = open();
    const ImMessagePtr own = listed(page, QStringLiteral("m1"));
    // The session ends while the chat is already open, so the actions must look at it when they
    // run and not rely on it from opening.
    world.container().read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    world.fake->clearCalls();
    runTask(page.revokeMessage(own));
    runTask(page.deleteMessage(own));
    EXPECT_EQ(toasts->texts, (QStringList{QStringLiteral("登录状态已失效，请重新登录"),
                                          QStringLiteral("登录状态已失效，请重新登录")}));
    // Both actions stop before reaching the service; the toast is not just the result of a refused
    // call.
    EXPECT_EQ(world.fake->count(QStringLiteral("revokeMessage")), 0);
    EXPECT_EQ(world.fake->count(QStringLiteral("deleteMessageLocally")), 0);
}

TEST_F(ConversationMessageActionsTest, CopyReplyAndLocateSayWhatHappened)
{
    ConversationPageState &page = open();
    QStringList clipboard;
    bool clipboardWorks = true;
    ConversationActionPorts ports;
    // The return value tells the page whether the copy worked. The text is recorded either way, so
    // "hi" appears twice although the second attempt fails.
    ports.copyText = [&](const QString &text) {
        clipboard.append(text);
        return clipboardWorks;
    };
    page.setActionPorts(ports);
    page.copyMessage(listed(page, QStringLiteral("m2")));
    clipboardWorks = false;
    page.copyMessage(listed(page, QStringLiteral("m2")));
    EXPECT_EQ(clipboard, (QStringList{"hi", "hi"}));

    page.replyToMessage(listed(page, QStringLiteral("m2")));
    EXPECT_EQ(page.replyTarget(), listed(page, QStringLiteral("m2")));
    // Marks m1 as recalled without any service event. Both the reply below and the later locate
    // must then refuse it, each with its own text.
    page.confirmMessageRecalled(QStringLiteral("m1"));
    page.replyToMessage(listed(page, QStringLiteral("m1")));

    QSignalSpy reveal(&page, &ConversationPageState::revealRow);
    // Created after copying and replying, so it counts only the three locate calls.
    QSignalSpy closed(&page, &ConversationPageState::actionMenuClosed);
    world.fake->clearCalls();
    page.setHasScrollPosition(true);
    page.locateReply(QStringLiteral("f1"));
    page.locateReply(QStringLiteral("m1"));
    // Older history is not fetched to find it.
    page.locateReply(QStringLiteral("m0"));
    drainEvents();
    EXPECT_EQ(toasts->texts,
              (QStringList{QStringLiteral("已复制"), QStringLiteral("复制失败，请重试"),
                           QStringLiteral("消息已撤回，无法回复"), QStringLiteral("原消息已撤回"),
                           QStringLiteral("原消息暂未加载")}));
    ASSERT_EQ(reveal.count(), 1);
    // Row 2 is f1, the third message in the list. It is the only target that could be shown, hence
    // a single reveal.
    EXPECT_EQ(reveal.at(0).at(0).toInt(), 2);
    // Each locate closes the menu, including the two that end in a toast.
    EXPECT_EQ(closed.count(), 3);
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 0);
    EXPECT_EQ(world.fake->count(QStringLiteral("loadMessages")), 0);
}

// Wraps an answer as the task a save port returns. A throwing answer fails inside the coroutine,
// so the page meets the exception when it awaits the task. The function is taken by value so the
// coroutine frame holds its own copy.
QCoro::Task<bool> answerSave(std::function<bool()> answer)
{
    co_return answer();
}

struct SaveCall
{
    QString name;
    AttachmentKind kind;
    QString url;
    QString localPath;
};

TEST_F(ConversationMessageActionsTest, SavingNamesTheFileOrThePictureAndReportsTheOutcome)
{
    ConversationPageState &page = open();
    QList<SaveCall> saves;
    // One answer is taken for each save, in order. Taking from an empty deque is undefined, so
    // there must be at least as many answers as saves reaching the port.
    std::deque<std::function<bool()>> answers;
    ConversationActionPorts ports;
    ports.saveAttachment = [&](QString name, AttachmentKind kind, QString url,
                               SaveAttachmentOptions options) {
        saves.append({name, kind, url, options.localPath});
        std::function<bool()> answer = answers.front();
        answers.pop_front();
        return answerSave(std::move(answer));
    };
    page.setActionPorts(ports);
    // This picture is not in the page's list; saving works from the message it is given.
    ImMessage picture = *chatMessage(world.peer, QStringLiteral("i1"), 4);
    picture.kind = ImMessageKind::image;
    picture.image = ImImageContent{QStringLiteral("https://img.example/a"), {}, 10, 10};

    // The four outcomes in turn: saved, not saved without an error, a failure with its own text,
    // and an unexpected error.
    answers = {[] { return true; }, [] { return false; },
               []() -> bool { throw AttachmentStateException(kAttachmentTooLargeText); },
               []() -> bool { throw std::runtime_error("disk full"); }};
    runTask(page.saveAttachment(makeImMessage(picture), true));
    runTask(page.saveAttachment(file(QStringLiteral("/cache/f1.pdf")), false));
    runTask(page.saveAttachment(makeImMessage(picture), true));
    runTask(page.saveAttachment(makeImMessage(picture), true));

    ASSERT_EQ(saves.size(), 4);
    // A picture has no name of its own, so one is made from the time. This test never advances the
    // world's clock, so reading it here gives the same value as during the save.
    const QString pictureName =
        QStringLiteral("image-%1.jpg").arg(world.clock->nowUtc().toMSecsSinceEpoch());
    EXPECT_EQ(saves[0].name, pictureName);
    // The kit swaps in the extension the bytes really have.
    EXPECT_EQ(saves[0].kind, AttachmentKind::Image);
    EXPECT_EQ(saves[0].url, QStringLiteral("https://img.example/a"));
    EXPECT_EQ(saves[1].name, QStringLiteral("旅行计划.pdf"));
    EXPECT_EQ(saves[1].kind, AttachmentKind::File);
    EXPECT_EQ(saves[1].localPath, QStringLiteral("/cache/f1.pdf"));
    const QString preparing = QStringLiteral("正在准备下载…");
    // Each save first announces the preparation. The second, answered with false, adds nothing
    // after it, which is why two of those texts stand side by side; the disk error is replaced by
    // a general text.
    EXPECT_EQ(toasts->texts, (QStringList{preparing, QStringLiteral("已保存"), preparing, preparing,
                                          QStringLiteral("图片超过保存大小限制"), preparing,
                                          QStringLiteral("保存失败，请检查网络及保存权限后重试")}));
    EXPECT_FALSE(page.saving());
}

TEST_F(ConversationMessageActionsTest, OneSaveAtATime)
{
    ConversationPageState &page = open();
    int saves = 0;
    ConversationActionPorts ports;
    ports.saveAttachment = [&](QString, AttachmentKind, QString, SaveAttachmentOptions) {
        ++saves;
        return answerSave([] { return true; });
    };
    page.setActionPorts(ports);
    // Without a local path the page must first ask for the file's source. Holding that answer
    // keeps the first save unfinished while the second is tried.
    world.fake->hangNext(QStringLiteral("resolveFileOpenSource"));
    spawn(page.saveAttachment(file(), false), QStringLiteral("test.save"));
    drainEvents();
    EXPECT_TRUE(page.saving());
    // Has to return while the first save still hangs. It is dropped rather than queued: after the
    // release the port has been called only once.
    runTask(page.saveAttachment(file(), false));
    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !page.saving(); }));
    EXPECT_EQ(saves, 1);
}

TEST_F(ConversationMessageActionsTest, AReceivedLauncherIsNeverOpenedAndSaysTheFileCannotOpen)
{
    QTemporaryDir folder;
    // Writes a file and returns its full path. The QFile closes when the lambda ends, so the bytes
    // are on disk before the page looks at them.
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    const QString launcher =
        write(QStringLiteral("相册.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n");
    const QString document = write(QStringLiteral("计划.txt"), "周六八点集合");

    ConversationPageState &page = open();
    QList<QUrl> opened;
    ConversationActionPorts ports;
    // Stands in for the system opener and records what it is asked to open, so nothing is really
    // started.
    ports.launcher = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    page.setActionPorts(ports);
    runTask(page.openReceivedFile(file(launcher)));
    // A file with no local copy, which fails with the same toast as the refused launcher.
    runTask(page.openReceivedFile(file()));
    // The source is asked for even when the message carries a local path, so this failure stops a
    // document that would otherwise open.
    world.fake->failNext(QStringLiteral("resolveFileOpenSource"),
                         ImClientException(QStringLiteral("下载失败")));
    runTask(page.openReceivedFile(file(document)));
    EXPECT_TRUE(opened.isEmpty());
    // The same document as before. With the single failure used up it opens, so it was not the
    // file that was at fault.
    runTask(page.openReceivedFile(file(document)));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), document);
    // One toast for each of the three refused attempts and none for the one that opened.
    EXPECT_EQ(toasts->texts, QStringList(3, QStringLiteral("文件暂时无法打开，请稍后重试")));
}

TEST_F(ConversationMessageActionsTest, ASendersProfileOpensFromChatOrSaysWhyNot)
{
    // The friend list is what links a chat sender to a profile: sender "peer" is found under
    // `im_user_id` and leads to user 7.
    world.server.on(
        "GET", QStringLiteral("/api/v1/friends"),
        FakeReply::envelope({{"items", {{{"friend_user_id", 7}, {"im_user_id", "peer"}}}},
                             {"next_cursor", nullptr},
                             {"has_more", false}}));
    ConversationPageState &page = open();
    QSignalSpy routes(&page, &ConversationPageState::routeRequested);
    runTask(page.openMessageProfile(listed(page, QStringLiteral("m2"))));
    drainEvents();
    ASSERT_EQ(routes.count(), 1);
    EXPECT_EQ(routes.at(0).at(0).toString(),
              AppRoutes::publicUserProfilePath(7, AppRoutes::ProfileOrigin::Chat));

    // A sender missing from the friend list has no user id to open, so this gives a toast and no
    // route.
    ImMessage stranger = *chatMessage(world.peer, QStringLiteral("m9"), 9);
    stranger.senderImUserId = QStringLiteral("someone-else");
    runTask(page.openMessageProfile(makeImMessage(stranger)));
    drainEvents();
    // The same sender again, now with the list request failing. The different toast shows the list
    // was requested anew and that a failed lookup is told apart from an unknown user.
    world.server.on("GET", QStringLiteral("/api/v1/friends"), FakeReply::raw(500));
    runTask(page.openMessageProfile(makeImMessage(stranger)));
    drainEvents();
    EXPECT_EQ(routes.count(), 1);
    EXPECT_EQ(toasts->texts, (QStringList{QStringLiteral("暂时无法查看该用户的个人主页"),
                                          QStringLiteral("个人主页加载失败，请稍后重试")}));

    // A user id from the text opens the plain profile; nothing for none.
    page.openUserProfile(0);
    page.openUserProfile(12);
    // One route from m2 and one from user 12; the call with 0 added none.
    ASSERT_EQ(routes.count(), 2);
    EXPECT_EQ(routes.at(1).at(0).toString(), AppRoutes::publicUserProfilePath(12));
}

} // namespace
