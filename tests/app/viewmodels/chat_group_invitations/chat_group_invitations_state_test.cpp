/*
 * Tests how group invitations are answered, withdrawn and listed, and how the app waits for
 * membership after an accept. The fixture's container joins real repositories to a scripted
 * service, a test clock and a signed-in user 42. Decisions go through ChatGroupInvitationsState,
 * which guards against repeated taps, and an accept leads on to a readiness wait that reads the
 * group again and again. Tests move the clock by hand and count requests and pauses to follow that
 * wait. The last test covers the text functions alone.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/client/request_ids.h"
#include "app/api/media/image_upload_repository.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/social_invitation_refresh.h"
#include "app/viewmodels/chat_group_invitations/chat_group_invitation_page_provider.h"
#include "app/viewmodels/chat_group_invitations/chat_group_invitations_state.h"
#include "framework/async/spawn.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kInvitations = QStringLiteral("/api/v1/me/chat-group-invitations");
// The 9 matches the chat_group_id that invitation() sets, so a readiness wait reads this path.
const QString kGroup = QStringLiteral("/api/v1/chat-groups/9");
const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

QString decisions(qint64 id)
{
    return QStringLiteral("/api/v1/chat-group-invitations/%1/decisions").arg(id);
}

QString invitationPath(qint64 id)
{
    return QStringLiteral("/api/v1/chat-group-invitations/%1").arg(id);
}

// By default a pending invitation to user 42, the signed-in account, from user 7. `changes` is
// merged last and may replace a value with null, as one test does with the group id.
ChatGroupInvitationSummary invitation(qint64 id, Json changes = Json::object())
{
    Json json = {{"id", id},
                 {"chat_group_id", 9},
                 {"chat_group_name", "桌游夜"},
                 {"counterpart_nickname", "周末探店"},
                 {"status", "pending"},
                 {"inviter_user_id", 7},
                 {"invitee_user_id", 42}};
    json.update(changes);
    return ChatGroupInvitationSummary::fromJson(json);
}

// `ready` switches the provider's group id and can_enter_chat together. sync_status stays
// "pending" in both cases, so a group can count as ready in spite of it.
Json detail(bool ready)
{
    return {{"id", 9},
            {"name", "桌游夜"},
            {"status", "active"},
            {"provider_group_id", ready ? "@tg9" : ""},
            {"can_enter_chat", ready},
            {"sync_status", "pending"},
            {"membership", {{"status", "active"}, {"role", "member"}}}};
}

// Gives an empty array when the request has no such header.
QByteArray keyOf(const RecordedRequest &request)
{
    return request.header("idempotency-key").value_or(QByteArray());
}

// Nothing here moves time by itself: a readiness wait stays in its pause until the test calls
// advance().
class ChatGroupInvitationsStateTest : public ImRestTest
{
protected:
    ChatGroupInvitationsStateTest()
    {
        // The preferences are opened before the state is built, since the container hands this
        // same object to whatever asks for it.
        runTask(preferences.open());
        // A decision makes the app read these counters again, so the path needs a standing answer.
        server.on("GET", kSummary,
                  FakeReply::envelope({{"system_message_unread_count", 0},
                                       {"announcement_unread_count", 0},
                                       {"incoming_friend_request_count", 0},
                                       {"group_notification_count", 0}}));
        // Comes last because the state takes the finished container.
        state = std::make_unique<ChatGroupInvitationsState>(container);
        QObject::connect(state.get(), &ChatGroupInvitationsState::toast,
                         [this](const QString &text) { toasts.append(text); });
    }

    int detailReads() const { return server.count("GET", kGroup); }

    // The pauses between two reads of a readiness wait, so far.
    int sleeps = 0;
    // The order of these members matters: the preferences use the engine's messenger and the
    // container uses the preferences. They are built in this order and destroyed in reverse.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    ProviderContainer container{{
        chatGroupReadinessServiceProvider.overrideWith(
            [this](Ref &ref) -> std::shared_ptr<ChatGroupReadinessService> {
                // The usual service with only its sleep function replaced, so that tests can see
                // when a wait has reached its pause.
                return std::make_shared<NetworkChatGroupReadinessService>(
                    ref.watch(chatGroupRepositoryProvider), clock,
                    [this](std::chrono::milliseconds by, CancellationToken token) {
                        // Counted before the sleep begins. Without this number a test could move
                        // the clock while the read's answer is still on its way, and the pause
                        // would start too late to notice.
                        ++sleeps;
                        // The cancellation token is passed on, so that ending the wait also ends
                        // its pause.
                        return clock->sleep(by, std::move(token));
                    });
            }),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a42"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        chatGroupRepositoryProvider.overrideWithValue(std::static_pointer_cast<ChatGroupRepository>(
            std::make_shared<NetworkChatGroupRepository>(
                client, std::make_shared<NetworkImageUploadRepository>(*client)))),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        preferencesProvider.overrideWithValue(preferences),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
    }};
    // Declared after the container it works on, so it is destroyed first.
    std::unique_ptr<ChatGroupInvitationsState> state;
    QStringList toasts;
};

TEST_F(ChatGroupInvitationsStateTest, TwoQuickTapsOnAcceptSendOneDecisionThenTheChatCanBeEntered)
{
    // Keeps the first accept unanswered, so the second tap falls into the time when it is still
    // running.
    server.on("POST", decisions(5), FakeReply::held());
    server.on("GET", kGroup, FakeReply::envelope(detail(true)));

    spawn(state->decide(invitation(5), ChatGroupInvitationDecision::accept), QStringLiteral("t"));
    // Both calls are started before any answer can arrive; only the guard for invitation 5 keeps
    // this one from sending.
    spawn(state->decide(invitation(5), ChatGroupInvitationDecision::accept), QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state->isDeciding(5)) << "the card says 处理中";
    EXPECT_FALSE(state->isDeciding(6));
    // Another invitation has its own guard.
    server.on("POST", decisions(6), FakeReply::envelope(Json::object()));
    // Runs to its end while 5 is still held, which shows that the guard is kept per invitation.
    runTask(state->decide(invitation(6), ChatGroupInvitationDecision::reject));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("已拒绝群聊邀请")});

    ASSERT_TRUE(server.release(FakeReply::envelope({{"id", 5}, {"status", "active"}})));
    // An accept starts the readiness wait by itself. The group is ready at the first read, so the
    // wait ends without a pause.
    ASSERT_TRUE(
        waitUntil([&] { return state->joinProgress() && !state->joinProgress()->waiting; }));
    EXPECT_FALSE(state->isDeciding(5));
    EXPECT_EQ(server.count("POST", decisions(5)), 1);
    const RecordedRequest sent = server.requestsTo("POST", decisions(5)).first();
    EXPECT_EQ(sent.jsonBody()["decision"], "accept");
    // The key is made from the invitation id and the decision, so the same accept has the same key
    // each time.
    EXPECT_EQ(keyOf(sent),
              RequestIds::stable(QStringLiteral("chat-group-invitation:5:accept")).toUtf8());

    const ChatGroupInvitationJoinProgress &progress = *state->joinProgress();
    EXPECT_EQ(progress.invitation.id, 5);
    EXPECT_TRUE(progress.canEnterChat());
    EXPECT_EQ(chatGroupInvitationJoinProgressText(progress),
              QStringLiteral("成员身份已同步，可以进入群聊"));
    EXPECT_EQ(toasts.last(), QStringLiteral("已加入群聊，可以进入聊天"));
    // The location is built from the group that was read, with its provider id "@tg9", its id and
    // its name.
    EXPECT_EQ(
        state->readyGroupLocation(),
        AppRoutes::groupConversationPath(QStringLiteral("@tg9"), 9, QStringLiteral("桌游夜")));
    // There were two decisions, the accept of 5 and the reject of 6. The reads go out on their
    // own, so the test has to wait for them.
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kSummary) >= 2; }))
        << "each decision refreshes the message centre's counters";
}

TEST_F(ChatGroupInvitationsStateTest,
       ARetryAfterAFailureRepeatsTheKeyAndTheGuardSwallowsTooEarlyTaps)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        QString toast;
    };
    // The first failure carries a message from the service, which is shown as it is. The second is
    // a bare 502 without one, so the client has to supply the words.
    const Case failures[] = {
        {"a service refusal speaks for itself",
         FakeReply::envelope(nullptr, 40901, QStringLiteral("邀请已处理或已失效"), 409),
         QStringLiteral("邀请已处理或已失效")},
        {"a server fault says the client's own words", FakeReply::raw(502),
         QStringLiteral("服务器暂时不可用，请稍后重试")},
    };
    // Counts the accepts that should have reached the service; the rejects tried too early must
    // not add to it.
    int sent = 0;
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        server.enqueue("POST", decisions(5), c.reply);
        runTask(state->decide(invitation(5), ChatGroupInvitationDecision::accept));
        ++sent;
        // The toast must already be there when decide() ends, since runTask returns only then.
        EXPECT_EQ(toasts.last(), c.toast);
        EXPECT_FALSE(state->isDeciding(5)) << "the card gets its buttons back";
        EXPECT_FALSE(state->joinProgress()) << "no wait without an accepted invitation";
        // Within 500 ms of the last tap nothing is sent, whatever the decision.
        runTask(state->decide(invitation(5), ChatGroupInvitationDecision::reject));
        EXPECT_EQ(server.count("POST", decisions(5)), sent);
        // 600 ms gets past the 500 ms guard, so the next round, or the reject after the loop, is
        // sent.
        advance(std::chrono::milliseconds(600));
    }
    const QList<RecordedRequest> requests = server.requestsTo("POST", decisions(5));
    ASSERT_EQ(requests.size(), 2);
    // The same accept after a failure keeps its key, so the service can tell a repeat from a new
    // decision.
    EXPECT_EQ(keyOf(requests[0]), keyOf(requests[1]));

    server.enqueue("POST", decisions(5), FakeReply::envelope({{"id", 5}, {"status", "rejected"}}));
    runTask(state->decide(invitation(5), ChatGroupInvitationDecision::reject));
    const RecordedRequest reject = server.requestsTo("POST", decisions(5)).last();
    // Another decision on the same invitation must have another key, or it could be taken for the
    // failed accept.
    EXPECT_NE(keyOf(reject), keyOf(requests[0]));
    EXPECT_EQ(keyOf(reject), chatGroupInvitationActionKey(5, QStringLiteral("reject")).toUtf8());
}

TEST_F(ChatGroupInvitationsStateTest, AWaitOfThirtyReadsEndsTimedOutAndAManualRefreshStartsAgain)
{
    // The group never becomes ready, so only the limit on the number of reads can end the wait.
    server.on("GET", kGroup, FakeReply::envelope(detail(false)));
    spawn(state->waitForMembership(invitation(5)), QStringLiteral("t"));
    // Thirty reads have 29 pauses of 2 s between them, 58 s in all. After the last read there is
    // no pause.
    for (int read = 1; read <= 30; ++read) {
        ASSERT_TRUE(waitUntil([&] { return detailReads() == read; })) << read;
        // Tried in the middle of a running wait: the second call has to return without a read of
        // its own.
        if (read == 3) {
            // One wait at a time.
            runTask(state->waitForMembership(invitation(5)));
            EXPECT_EQ(detailReads(), 3);
        }
        if (read < 30) {
            // The read's answer arrives in real time; then the wait sleeps 2 s.
            ASSERT_TRUE(waitUntil([&] { return sleeps == read; })) << read;
            ASSERT_TRUE(state->joinProgress()->waiting);
            // Stopping 1 ms short of 2000 ms proves that the next read does not come early; the
            // last millisecond then sets it off.
            advance(std::chrono::milliseconds(1999));
            EXPECT_EQ(detailReads(), read) << "reads are 2 s apart";
            advance(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !state->joinProgress()->waiting; }));
    // A copy, because the next wait replaces the progress, and its invitation is needed to start
    // that wait.
    const ChatGroupInvitationJoinProgress timedOut = *state->joinProgress();
    ASSERT_TRUE(timedOut.result);
    EXPECT_EQ(timedOut.result->state, ChatGroupReadinessState::timedOut);
    EXPECT_FALSE(timedOut.canEnterChat());
    EXPECT_EQ(chatGroupInvitationJoinProgressText(timedOut),
              QStringLiteral("同步已超过 1 分钟，尚未确认完成"));
    // There is no place to go to until the group is known to be ready.
    EXPECT_EQ(state->readyGroupLocation(), std::nullopt);
    // Five pauses' worth of time, enough to show a wait that had gone on.
    advance(std::chrono::seconds(10));
    EXPECT_EQ(detailReads(), 30) << "nothing retries by itself";

    server.on("GET", kGroup, FakeReply::envelope(detail(true)));
    runTask(state->waitForMembership(timedOut.invitation));
    // The first read of a new wait comes without a pause before it, and a ready group ends the
    // wait there: 30 + 1 = 31.
    EXPECT_EQ(detailReads(), 31);
    EXPECT_TRUE(state->joinProgress()->canEnterChat());
}

TEST_F(ChatGroupInvitationsStateTest, AFailedWaitSaysWhyAndACancelledOneStaysSilent)
{
    // The reply fails a single read, and the wait ends on it instead of trying again.
    server.enqueue("GET", kGroup,
                   FakeReply::envelope(nullptr, 40401, QStringLiteral("群聊不存在或已解散"), 404));
    runTask(state->waitForMembership(invitation(5)));
    EXPECT_EQ(state->joinProgress()->error, QStringLiteral("群聊不存在或已解散"));
    EXPECT_EQ(chatGroupInvitationJoinProgressText(*state->joinProgress()),
              QStringLiteral("群聊不存在或已解散"));

    // An invitation without its group cannot be checked at all.
    runTask(state->waitForMembership(invitation(6, {{"chat_group_id", nullptr}})));
    EXPECT_EQ(state->joinProgress()->error, QStringLiteral("加入状态检查失败，请手动刷新"));
    // Failures of a wait are shown through joinProgress() only; neither of the two raised a toast.
    EXPECT_TRUE(toasts.isEmpty());

    // Closing the page ends a running wait without a further read.
    server.on("GET", kGroup, FakeReply::envelope(detail(false)));
    spawn(state->waitForMembership(invitation(5)), QStringLiteral("t"));
    // This is 1: the refused read counts, and the invitation without a group sent nothing.
    const int before = detailReads();
    ASSERT_TRUE(waitUntil([&] { return detailReads() == before + 1; }));
    // It is the first pause of this test, as both earlier waits ended before one. The page must
    // close during a pause, not during a read.
    ASSERT_TRUE(waitUntil([&] { return sleeps == 1; }));
    state.reset();
    // Two full pauses, so a wait that was still alive would have read again.
    advance(std::chrono::seconds(4));
    // Lets pending events run, so that a stray read would have gone out before the count is
    // checked.
    drainEvents();
    EXPECT_EQ(detailReads(), before + 1);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ChatGroupInvitationsStateTest, OnlyAPendingInvitationOfTheOlderKindIsWithdrawn)
{
    // Each of these breaks the rule in its own way: 11 is pending but has an application id, 12
    // has no application id but is no longer pending, and 13 fails on both counts.
    const ChatGroupInvitationSummary cases[] = {
        invitation(11, {{"application_id", 80}}),                       // a join application
        invitation(12, {{"status", "canceled"}}),                       // answered already
        invitation(13, {{"application_id", 81}, {"status", "active"}}), // joined
    };
    for (const ChatGroupInvitationSummary &c : cases) {
        runTask(state->withdraw(c));
        // Counted on each invitation's own path, so a failure names the one that was sent.
        EXPECT_EQ(server.count("DELETE", invitationPath(c.id)), 0) << c.id;
    }

    // The first attempt is refused, which sets up the check that a second one repeats its key.
    server.enqueue("DELETE", invitationPath(14),
                   FakeReply::envelope(nullptr, 40901, QStringLiteral("邀请已处理或已失效"), 409));
    runTask(state->withdraw(invitation(14)));
    EXPECT_EQ(toasts.last(), QStringLiteral("邀请已处理或已失效"));
    // The card must be free again after the failure, or the retry below would be swallowed.
    EXPECT_FALSE(state->isCancelling(14));
    // Withdrawing is held back after a tap too, so the clock has to move on before the retry.
    advance(std::chrono::milliseconds(600));
    server.enqueue("DELETE", invitationPath(14),
                   FakeReply::envelope({{"id", 14}, {"status", "canceled"}}));
    runTask(state->withdraw(invitation(14)));
    EXPECT_EQ(toasts.last(), QStringLiteral("已撤回群聊邀请"));
    const QList<RecordedRequest> sent = server.requestsTo("DELETE", invitationPath(14));
    ASSERT_EQ(sent.size(), 2);
    // The key says "cancel", although the method is called withdraw() and the request is a DELETE.
    EXPECT_EQ(keyOf(sent[0]),
              RequestIds::stable(QStringLiteral("chat-group-invitation:14:cancel")).toUtf8());
    EXPECT_EQ(keyOf(sent[1]), keyOf(sent[0]));
}

TEST_F(ChatGroupInvitationsStateTest, TheListsAskForTheirDirectionAndReloadWhenAPushSaysSo)
{
    // The cursor has blanks around it on purpose; the request for the next page has to send it
    // trimmed.
    server.on("GET", kInvitations,
              FakeReply::envelope({{"items", Json::array({{{"id", 3}, {"chat_group_id", 9}}})},
                                   {"has_more", true},
                                   {"next_cursor", " 3 "}}));
    // Listening starts before the read and lasts until the result is in, so the page has a
    // listener all the time it loads.
    const auto load = [&](std::optional<QString> cursor, const QString &direction) {
        auto listening = container.listen(
            chatGroupInvitationPageProvider(ChatGroupInvitationPageKey{cursor, direction}),
            [](const auto &) {});
        return runTask(
            container
                .read(chatGroupInvitationPageProvider(ChatGroupInvitationPageKey{cursor, direction})
                          .future())
                .result());
    };
    // A missing cursor asks for the first page, and then the query must have no cursor item at
    // all, not an empty one.
    EXPECT_EQ(load(std::nullopt, kIncomingChatGroupInvitations).items.size(), 1);
    load(QStringLiteral(" 3 "), kOutgoingChatGroupInvitations);
    const QList<RecordedRequest> sent = server.requestsTo("GET", kInvitations);
    ASSERT_EQ(sent.size(), 2);
    const auto query = [&](int i, const char *key) {
        return sent[i].query.queryItemValue(QString::fromLatin1(key));
    };
    EXPECT_EQ(query(0, "direction"), kIncomingChatGroupInvitations);
    // Received invitations are limited to the pending ones; sent ones go out without a status, so
    // answered ones are listed too.
    EXPECT_EQ(query(0, "status"), QStringLiteral("pending"));
    EXPECT_FALSE(sent[0].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(query(1, "direction"), kOutgoingChatGroupInvitations);
    EXPECT_FALSE(sent[1].query.hasQueryItem(QStringLiteral("status"))) << "every sent one";
    EXPECT_EQ(query(1, "cursor"), QStringLiteral("3"));

    const ChatGroupInvitationPageKey first{std::nullopt, kIncomingChatGroupInvitations};
    // This listener stays alive to the end of the test, as a page on screen would; the reload
    // depends on it.
    auto listening = container.listen(chatGroupInvitationPageProvider(first), [](const auto &) {});
    runTask(container.read(chatGroupInvitationPageProvider(first).future()).result());
    // Taken after the page has loaded, so the one extra request below can only be the reload.
    const int before = server.count("GET", kInvitations);
    // Raising the number is the whole signal: a listened page loads again without being asked.
    container.read(socialInvitationRefreshProvider.notifier()).update([](qint64 n) {
        return n + 1;
    });
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kInvitations) == before + 1; }));
}

TEST(ChatGroupInvitationTexts, StatusBadgeAndProgressRead)
{
    // "accepted" and "active" share one label, and a status that is unknown or empty still gets a
    // text.
    const std::pair<const char *, const char *> labels[] = {
        {"pending", "待接受"},
        {"accepted", "已接受"},
        {"active", "已接受"},
        {"rejected", "已拒绝"},
        {"canceled", "已撤回"},
        {"expired", "已过期"},
        {"superseded", "历史记录（已迁移）"},
        {"odd", "状态未知"},
        {"", "状态未知"},
    };
    for (const auto &[status, label] : labels) {
        EXPECT_EQ(chatGroupInvitationStatusLabel(QString::fromUtf8(status)),
                  QString::fromUtf8(label))
            << status;
    }
    // Zero gives an empty text, 99 is the last exact number, and from 100 on it reads "99+".
    const std::pair<qsizetype, const char *> badges[] = {
        {0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
    for (const auto &[count, text] : badges) {
        EXPECT_EQ(chatGroupInvitationBadgeText(count), QString::fromUtf8(text)) << count;
    }

    // Wraps a state into a result without further details, since the text depends on the state
    // alone.
    const auto resultOf = [](ChatGroupReadinessState state) {
        return std::optional<ChatGroupReadinessResult>(ChatGroupReadinessResult{state, {}});
    };
    // The fields are the invitation, whether the wait is running, its result and its error. The
    // second row has both a ready result and an error, and the error wins. No result at all reads
    // the same as one that is still syncing.
    const struct
    {
        ChatGroupInvitationJoinProgress progress;
        const char *text;
    } progress[] = {
        {{{}, true, std::nullopt, std::nullopt}, "邀请已接受，正在等待成员身份同步…"},
        {{{}, false, resultOf(ChatGroupReadinessState::ready), QStringLiteral("断网了")}, "断网了"},
        {{{}, false, resultOf(ChatGroupReadinessState::failed), std::nullopt},
         "成员身份同步失败，尚不能进入群聊"},
        {{{}, false, resultOf(ChatGroupReadinessState::syncing), std::nullopt},
         "成员身份仍在同步中"},
        {{{}, false, std::nullopt, std::nullopt}, "成员身份仍在同步中"},
    };
    for (const auto &c : progress) {
        EXPECT_EQ(chatGroupInvitationJoinProgressText(c.progress), QString::fromUtf8(c.text));
    }
}

} // namespace
