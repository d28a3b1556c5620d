// The creation handshake against a loopback service and a scripted IM
// client. The draft lives in preferences that outlive the app: a test drops
// the whole container between two steps (a crash) and starts a new one.

#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/media/image_upload_repository.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/chat_group/chat_group_creation_draft_store.h"
#include "app/services/chat_group/chat_group_creation_flow.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "engine/platform_log.h"
#include "framework/time/iso_date_time.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/app/services/im/fake_im_chat_client.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kCreate = QStringLiteral("/api/v1/chat-groups");
const QString kDetail = QStringLiteral("/api/v1/chat-groups/77");
const QString kRecovery = QStringLiteral("/api/v1/chat-groups/77/client-creation-authorization");
const QString kConfirm = QStringLiteral("/api/v1/chat-groups/77/client-creation-confirmation");
// The answer to a later attempt: the stored draft says the IM creation may have run and the
// service still reports the group as pending, so the flow shows this instead of creating again.
const QString kNoSecond = QStringLiteral("群聊创建结果正在确认，本次不会重复创建");
// The answer of the attempt whose own IM call ended without telling whether the group was made.
// The flow also goes back to the messages, and the next attempt gets kNoSecond.
const QString kPending = QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看");

// The service's side of group 77, as far as these tests need it.
struct ServiceGroup
{
    // Decides what detail() reports. It starts as authorized, with the IM creation still to come,
    // and turns completed when the confirmation arrives or a test sets it by hand.
    QString status = QStringLiteral("client_create_authorized");
    // Counts the grants handed out and also numbers them: after a first answer and one recovery it
    // is 2 and lastGrant() is grant-2. Comparing it before and after an attempt shows whether the
    // same grant was used.
    int grantsIssued = 0;
    QDateTime expiresAt;
    bool imGroupExists = false;
    // One entry for each request created() handles, repeats included, so a size of 1 also proves
    // that no second creation request was handled.
    QStringList keysSeen;
    QString lastGrant() const { return QStringLiteral("grant-%1").arg(grantsIssued); }
};

// Records what the flow asks of the screen. The flow is given the address of the fixture's host,
// so a test that wants to see one attempt alone assigns a fresh Host into the same object.
class Host final : public ChatGroupCreationHost
{
public:
    QStringList texts;
    int backs = 0;
    int reloads = 0;
    bool hasRouter = true;
    QList<ChatGroupCreationEntry> entries;

    void showText(const QString &text) override { texts.append(text); }
    void backToMessages() override { ++backs; }
    bool canEnterConversation() const override { return hasRouter; }
    void enterConversation(const ChatGroupCreationEntry &entry) override { entries.append(entry); }
    void reloadBootstrap() override { ++reloads; }
    void submittingChanged(bool) override {}
    QList<ChatGroupAvatarMember> candidateFaces() const override
    {
        // Member 7 is in both lists under different nicknames, and 9 only in the groups' list. The
        // first test expects 小七, so a candidate's face wins and the groups' faces fill the gaps.
        return {ChatGroupAvatarMember{7, QStringLiteral("小七"), QStringLiteral("https://f/7")}};
    }
    QList<ChatGroupAvatarMember> managedGroupFaces() const override
    {
        return {ChatGroupAvatarMember{7, QStringLiteral("别名"), QString()},
                ChatGroupAvatarMember{9, QStringLiteral("小九"), QString()}};
    }
};

// What the IM connection does before the creation.
struct ConnectScript
{
    // One-shot, like onCall: scriptedConnect() takes it out before throwing, so a second attempt
    // in the same test connects normally.
    std::exception_ptr failNext;
    std::function<void()> onCall;
    int calls = 0;
};

// The pointer is copied into the coroutine frame, so a running connection depends on the fixture's
// script and not on the lambda passed to setConnect(). The hook runs before the failure, so one
// call can use both.
QCoro::Task<> scriptedConnect(ConnectScript *script)
{
    ++script->calls;
    if (auto hook = std::exchange(script->onCall, nullptr))
        hook();
    if (auto failure = std::exchange(script->failNext, nullptr))
        std::rethrow_exception(failure);
    // Makes the function a coroutine, so a failure rethrown above is kept in the task and reaches
    // the flow when it awaits, instead of escaping from the call itself.
    co_return;
}

// The signed-in user. The id has to match the 42 in the auth tokens and in the draft's preferences
// key; the nickname comes first among the new group's faces.
OVUser creator()
{
    OVUser::Fields fields;
    fields.id = QStringLiteral("42");
    fields.status = QStringLiteral("normal");
    fields.nickname = QStringLiteral("阿青");
    OVUserCapabilities::Fields capabilities;
    capabilities.canCreateChatGroup = true;
    fields.capabilities = OVUserCapabilities(capabilities);
    return OVUser(fields);
}

// Keeps the service state, the IM fake, the clock and the preferences across runs, while start()
// rebuilds the container, the host and the flow; that split is what lets a restart stand for a
// crash. The members are public because the lambdas of the failure table reach them through a
// reference to this class, which protected access from a derived test would not allow.
class ChatGroupCreationFlowTest : public ImRestTest
{
public:
    ChatGroupCreationFlowTest()
    {
        // Has to come before start(), which loads the stored draft from these preferences.
        runTask(preferences.open());
        // Collected so the tests can check the stage a refusal is logged with, and that no grant
        // text reaches the log.
        log.setSink([this](const QString &tag, const QString &message) {
            logLines.append(tag + QLatin1Char(' ') + message);
        });
        // Standing handlers. A reply put in with enqueue() answers the next request instead, and
        // then the handler neither issues a grant nor records a key.
        server.on("POST", kCreate, [this](const RecordedRequest &r) { return created(r); });
        server.on("POST", kRecovery, [this](const RecordedRequest &) { return recovered(); });
        server.on("GET", kDetail, [this](const RecordedRequest &) { return detail(); });
        // From here on detail() no longer reports the group as pending. The failure table waits
        // for this request, since a late one would change the group of the next case.
        server.on("PUT", kConfirm, [this](const RecordedRequest &) {
            group.status = QStringLiteral("client_create_completed");
            return FakeReply::envelope({{"id", 77}});
        });
        start();
    }

    // A new run of the app over the same preferences, service and IM side.
    void start()
    {
        // Taken down in the reverse order of building: the flow was made from the container and
        // the subscription belongs to it, so the container goes last. On the first call, from the
        // constructor, there is no flow to detach.
        if (flow)
            flow->detach();
        flow.reset();
        held = {};
        container.reset();
        // The client, the IM fake, the preferences and the clock are the fixture's own and are
        // passed in again, so the new run meets what the last one left behind. The tokens sign in
        // user 42 each time.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            chatGroupRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ChatGroupRepository>(
                    std::make_shared<NetworkChatGroupRepository>(
                        client, std::make_shared<NetworkImageUploadRepository>(*client)))),
            imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(im)),
            primaryPageCacheProvider.overrideWithValue(nullptr),
            preferencesProvider.overrideWithValue(preferences),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            platformLogProvider.overrideWithValue(&log),
        });
        runTask(container->read(ovUserManagerProvider)->cacheLoginUser(creator()));
        held = container->listen(chatGroupCreationDraftProvider, [](const auto &...) {});
        // Waits until the stored draft is loaded, because draft() dereferences the controller's
        // current value without a check.
        runTask(container->read(chatGroupCreationDraftProvider.future()).result());
        host = Host();
        flow = std::make_shared<ChatGroupCreationFlow>(*container, &host);
        // A bare pointer is enough: the script is declared before the flow in the fixture and so
        // outlives it.
        ConnectScript *script = &connect;
        flow->setConnect([script] { return scriptedConnect(script); });
    }

    // Belongs to the current container, so the reference must not be kept across start().
    ChatGroupCreationDraftController &drafts()
    {
        return container->read(chatGroupCreationDraftProvider.notifier());
    }
    // A copy of the draft in memory. After a crash only the one that stored() reads is left.
    ChatGroupCreationDraft draft() { return *drafts().current(); }
    // Reads the preferences directly, past the controller, and for user 42 whoever is signed in.
    // An empty result means that no draft is stored, as after the chat has opened.
    std::optional<ChatGroupCreationDraft> stored()
    {
        const auto text =
            preferences.getString(SharedPreferencesChatGroupCreationDraftPersistence::key(42));
        if (!text)
            return std::nullopt;
        return ChatGroupCreationDraft::fromJson(parseJson(text->toUtf8()));
    }

    // Toggles each id in turn, so an id already in the draft is taken out: with {7, 9} chosen,
    // select({7}) leaves {9}. The ASSERT ends only this helper, not the test that called it.
    void select(std::initializer_list<qint64> ids)
    {
        for (const qint64 id : ids) {
            const auto result = runTask(drafts().toggleInviteeWithResult(
                ChatGroupInvitee::fromFriend(id), ChatGroupCreationPolicy::defaultPolicy()));
            ASSERT_EQ(result, ChatGroupSelectionResult::changed);
        }
    }
    // Runs the attempt to its end, so it cannot be used while a reply or an IM call is held open;
    // completeInBackground() is for those.
    void complete() { runTask(flow->complete(draft(), ChatGroupCreationPolicy::defaultPolicy())); }
    TaskProbe<void> completeInBackground()
    {
        return TaskProbe<void>(flow->complete(draft(), ChatGroupCreationPolicy::defaultPolicy()));
    }

    // An empty grant becomes null with not_recoverable, the answer to a repeated request. The
    // expiry is read from the group, so a grant has to be issued before the answer is built; in
    // authorization(issueGrant()) the argument is evaluated first.
    Json authorization(const QString &grant)
    {
        return {{"id", 77},
                {"name", "群聊(3人)"},
                {"avatar_url", "https://img/g.png"},
                {"creation_status", group.status.toStdString()},
                {"provider_group_id", "@cg77"},
                {"provider_group_type", "Public"},
                {"provider_group_name", "群聊(3人)"},
                {"initial_member_im_user_ids", Json::array({"im_7", "im_9"})},
                {"creation_grant", grant.isEmpty() ? Json() : Json(grant.toStdString())},
                {"code_delivery", grant.isEmpty() ? "not_recoverable" : "initial"},
                {"creation_expires_at", IsoDateTime::formatUtc(group.expiresAt).toStdString()}};
    }
    // Sets the expiry 600 seconds past the fixture's clock. The test of an expired grant
    // overwrites that time in its own answer.
    QString issueGrant()
    {
        ++group.grantsIssued;
        group.expiresAt = clock->nowUtc().addSecs(600);
        return group.lastGrant();
    }
    // The first request with a key gets a grant. A repeat gets the same group without one, so a
    // flow that has lost its grant cannot get it back by sending the request again.
    FakeReply created(const RecordedRequest &request)
    {
        const QString key =
            QString::fromLatin1(request.header("idempotency-key").value_or(QByteArray()));
        // Looked up before the key is appended; the other way round even a first request would
        // count as a replay.
        const bool replay = group.keysSeen.contains(key);
        group.keysSeen.append(key);
        // Neither a grant nor a provider group id is sent, so there is nothing to create an IM
        // group with. The key is recorded all the same.
        if (accountProvisioning)
            return FakeReply::envelope({{"id", 77}, {"creation_status", "account_provisioning"}});
        return FakeReply::envelope(authorization(replay ? QString() : issueGrant()));
    }
    FakeReply recovered()
    {
        if (group.imGroupExists) {
            group.status = QStringLiteral("client_create_completed");
            return FakeReply::envelope(authorization(QString()));
        }
        // A new grant each time: if created() gave grant-1, this gives grant-2 with a new expiry.
        return FakeReply::envelope(authorization(issueGrant()));
    }
    FakeReply detail()
    {
        // One status decides all three fields: while it is client_create_authorized the group is
        // disabled, pending and closed to the chat; with another value it is active and can be
        // entered.
        const bool pending = group.status == QStringLiteral("client_create_authorized");
        return FakeReply::envelope({{"id", 77},
                                    {"name", "群聊(3人)"},
                                    {"status", pending ? "disabled" : "active"},
                                    {"client_creation_pending", pending},
                                    {"can_enter_chat", !pending},
                                    {"provider_group_id", "@cg77"},
                                    {"membership", {{"status", "active"}}}});
    }

    // The IM side makes the group only for the last grant handed out.
    void imAcceptsCreations() { group.imGroupExists = true; }
    // Lists attempts, not successes: a call that ended in a rejection or an unknown result is
    // included. The IM fake outlives start(), so calls from before a crash stay in the list until
    // clearCalls().
    QStringList imCreations() const
    {
        QStringList ids;
        for (const FakeImCall &call : im->calls) {
            if (call.method == QStringLiteral("createGroup"))
                ids.append(call.detail);
        }
        return ids;
    }

    // The order of the members matters, because they are destroyed from the bottom up: the flow
    // goes before the host and the container, the subscription before its container, and the
    // engine after the preferences that use its messenger.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    PlatformLog log;
    QStringList logLines;
    std::shared_ptr<FakeImChatClient> im = std::make_shared<FakeImChatClient>(clock);
    ServiceGroup group;
    bool accountProvisioning = false;
    ConnectScript connect;
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription held;
    Host host;
    std::shared_ptr<ChatGroupCreationFlow> flow;
};

// The tests vary only the kind, which decides whether the flow retries, recovers or refuses, and
// the message. The message is shown for notStarted but not for rejected, where the flow has its
// own text.
ImGroupCreationException creationFailure(ImGroupCreationFailureKind kind,
                                         const QString &message = QStringLiteral("创建群聊失败"))
{
    return ImGroupCreationException(message, 10007, kind, QStringLiteral("sdk_create"));
}

} // namespace

// The whole handshake when nothing goes wrong. The IM call is held open so the test can look at
// the disk between the mark and the result.
TEST_F(ChatGroupCreationFlowTest,
       CreatesTheImGroupOnceAfterTheDraftSaysItMayHaveAndEntersWithAReceipt)
{
    // Picked as 9 then 7, while the body checked below has 7 first: the order of picking must not
    // change the request.
    select({9, 7});
    im->hangNext(QStringLiteral("createGroup"));
    TaskProbe<void> running = completeInBackground();
    ASSERT_TRUE(waitUntil([&] { return im->count(QStringLiteral("createGroup")) == 1; }, 5000));

    // The IM call is under way: the disk already says it may have happened.
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->createdGroupId, 77);
    // The mark is stored before the IM call has an answer. Written only afterwards, a crash in
    // between would leave a draft that allows a second creation.
    EXPECT_EQ(stored()->clientCreateSdkInvoked, true);
    im->releaseHung();
    ASSERT_TRUE(waitUntil([&] { return running.done(); }, 5000));
    running.value();

    const RecordedRequest request = server.requestsTo("POST", kCreate).first();
    EXPECT_EQ(request.jsonBody(),
              Json::parse(R"({"initial_invitees":[{"user_id":7,"source_type":"friend"},
                                                  {"user_id":9,"source_type":"friend"}]})"));
    ASSERT_EQ(host.entries.size(), 1);
    const ChatGroupCreationEntry entry = host.entries.first();
    // This run saw the IM group being made. After a restart the same chat is entered without a
    // receipt.
    EXPECT_TRUE(entry.withReceipt);
    EXPECT_EQ(entry.accountId, QStringLiteral("42"));
    EXPECT_EQ(entry.chatGroupId, 77);
    EXPECT_EQ(entry.imGroupId, QStringLiteral("@cg77"));
    EXPECT_EQ(entry.location, AppRoutes::groupConversationPath(QStringLiteral("@cg77"), 77,
                                                               QStringLiteral("群聊(3人)")));
    EXPECT_EQ(entry.sessionGeneration, container->read(sessionStoreProvider).generation);
    EXPECT_FALSE(stored()) << "the draft is gone once the chat opens";
    EXPECT_TRUE(host.texts.isEmpty()) << host.texts.join(QLatin1Char('|')).toStdString();

    // The confirmation goes out on its own, and the list shows the group at once.
    ASSERT_TRUE(waitUntil([&] { return server.count("PUT", kConfirm) == 1; }, 5000));
    EXPECT_EQ(server.requestsTo("PUT", kConfirm).first().jsonBody(),
              Json({{"provider_group_id", "@cg77"}}));
    const ChatGroupSummary profile = container->read(chatGroupConversationProfileOverridesProvider)
                                         .value(QStringLiteral("@cg77"));
    EXPECT_EQ(profile.id, 77);
    // The creator and the two invitees.
    EXPECT_EQ(profile.memberCount, 3);
    EXPECT_EQ(profile.viewerRole, QStringLiteral("owner"));
    QStringList faces;
    for (const ChatGroupAvatarMember &face : profile.avatarMembers)
        faces.append(face.nickname);
    // The creator first, then the invitees by id, not in the order they were picked.
    EXPECT_EQ(faces, (QStringList{QStringLiteral("阿青"), QStringLiteral("小七"),
                                  QStringLiteral("小九")}));
}

// The mark is on disk but the result is lost with the app, so only the service can tell what
// became of the group. While it says pending the flow refuses; once the group is completed the
// flow opens the chat.
TEST_F(ChatGroupCreationFlowTest, ACrashDuringTheImCallNeverLeadsToASecondCreation)
{
    select({7, 9});
    im->hangNext(QStringLiteral("createGroup"));
    TaskProbe<void> running = completeInBackground();
    ASSERT_TRUE(waitUntil([&] { return im->count(QStringLiteral("createGroup")) == 1; }, 5000));

    struct Case
    {
        const char *what;
        bool imGroupMade;
        QString text;
        int entries;
    };
    // Both cases use the one draft left by the crash, so their order matters: the refusal leaves
    // it in place for the second case, which ends by opening the chat.
    const Case cases[] = {
        {"the IM group never came", false, kNoSecond, 0},
        {"the IM group was made", true, QString(), 1},
    };
    // The app dies while the IM call runs.
    start();
    // Let go only when the new run is up, so the old call's result comes too late to count for it.
    im->releaseHung();
    EXPECT_EQ(draft().createdGroupId, 77);
    EXPECT_TRUE(draft().mayHaveInvokedImCreation());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.imGroupMade)
            group.status = QStringLiteral("client_create_completed");
        host = Host();
        complete();
        // The one call in the list is the one from before the crash.
        EXPECT_EQ(imCreations().size(), 1) << "never a second IM creation";
        EXPECT_EQ(host.texts, c.text.isEmpty() ? QStringList() : QStringList{c.text});
        ASSERT_EQ(host.entries.size(), c.entries);
        if (c.entries) {
            EXPECT_FALSE(host.entries.first().withReceipt)
                << "the chat checks a group it did not see being made";
        }
    }
    EXPECT_EQ(server.count("POST", kRecovery), 0) << "no new grant while a creation may run";
}

// clientCreateSdkInvoked has three states. False records that the IM creation did not happen; a
// missing flag says nothing, so together with a group id it is treated like true and the flow
// refuses.
TEST_F(ChatGroupCreationFlowTest, AStoredGroupWithoutTheFlagCountsAsPossiblyInvoked)
{
    // Written past the controller, which is why start() has to follow: the draft already in memory
    // knows nothing of it.
    runTask(preferences.setString(
        SharedPreferencesChatGroupCreationDraftPersistence::key(42),
        QString::fromUtf8(
            toJsonBytes(Json{{"owner_user_id", 42},
                             {"selected_user_ids", Json::array({7, 9})},
                             {"updated_at", IsoDateTime::formatUtc(clock->nowUtc()).toStdString()},
                             {"created_group_id", 77}}))));
    start();
    EXPECT_EQ(draft().createdGroupId, 77);
    complete();
    EXPECT_TRUE(imCreations().isEmpty());
    EXPECT_EQ(host.texts, QStringList{kNoSecond});
    EXPECT_EQ(host.backs, 1);
}

// The key is on disk before the request is answered, so a restart can send the same one again.
// From the restored {7, 9} the toggles go to {9}, {}, {9} and {9, 7}: the choice is the same again
// although it was empty in between, and the key has to survive that.
TEST_F(ChatGroupCreationFlowTest, TheSameChoicesAfterACrashInTheRequestReuseTheKey)
{
    select({7, 9});
    server.enqueue("POST", kCreate, FakeReply::held());
    TaskProbe<void> running = completeInBackground();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }, 5000));
    const QString key = *stored()->idempotencyKey;
    start();

    // Unpicked and picked again in another order: the same body, the same key.
    select({7, 9, 9, 7});
    complete();
    // Only the second request was handled, and with the key read from disk before the restart. The
    // service had not seen that key yet, so its answer carries a grant and the creation goes
    // through.
    EXPECT_EQ(group.keysSeen, QStringList{key}) << "the held request never reached the handler";
    EXPECT_EQ(imCreations().size(), 1);
    EXPECT_EQ(host.entries.size(), 1);
    // Answers the request that the dropped run left open, so the test does not end with it
    // pending.
    server.release(FakeReply::envelope({{"id", 1}}));
}

// Each case makes two attempts on one draft. The first fails in a given way; the second shows what
// the stored flag and the grant still allow. If the IM group certainly was not made the flow tries
// again, and if that is unknown it refuses.
TEST_F(ChatGroupCreationFlowTest, EachKindOfFailureLeavesTheDraftAndTheGrantAsItMust)
{
    // The same grant is used again when no IM creation was started with it. After a rejection a
    // new one has to be recovered. When the group may exist, there is no further IM call.
    enum class Next { retriesSameGrant, recoversNewGrant, refuses };
    struct Case
    {
        const char *what;
        std::function<void(ChatGroupCreationFlowTest &)> arrange;
        QString text;
        bool back;
        // False where the IM creation is known not to have happened, even if the mark had been set
        // and was taken back; true where it may have happened.
        std::optional<bool> storedFlag;
        // IM creations of the first attempt alone: 0 when it failed before the call, 1 when the
        // call itself failed.
        int imCalls;
        Next next;
    };
    const Case cases[] = {
        {"the connection fails with its own text",
         [](ChatGroupCreationFlowTest &t) {
             t.connect.failNext =
                 std::make_exception_ptr(ImClientException(QStringLiteral("未连接")));
         },
         QStringLiteral("未连接"), false, false, 0, Next::retriesSameGrant},
        {"the connection fails otherwise",
         [](ChatGroupCreationFlowTest &t) {
             t.connect.failNext = std::make_exception_ptr(std::runtime_error("boom"));
         },
         QStringLiteral("连接聊天服务失败，请检查网络后重试"), false, false, 0,
         Next::retriesSameGrant},
        {"the mark cannot be stored",
         [](ChatGroupCreationFlowTest &t) {
             // The write after the connection is the mark's.
             TestEngine *engine = &t.engine;
             // Armed only once the connection starts; set before complete(), the failure could hit
             // an earlier write of the draft.
             t.connect.onCall = [engine] { engine->preferences().failNextWrite(); };
         },
         QStringLiteral("连接聊天服务失败，请检查网络后重试"), false, false, 0,
         Next::retriesSameGrant},
        {"not started after the mark",
         [](ChatGroupCreationFlowTest &t) {
             // The mark is already stored when this failure comes back, so the flow has to set it
             // to false again; otherwise the retry would be refused.
             t.im->script(QStringLiteral("createGroup"),
                          FakeImOutcome{0ms, false,
                                        std::make_exception_ptr(
                                            creationFailure(ImGroupCreationFailureKind::notStarted,
                                                            QStringLiteral("聊天服务未就绪")))});
         },
         QStringLiteral("聊天服务未就绪"), false, false, 1, Next::retriesSameGrant},
        {"rejected after the mark",
         [](ChatGroupCreationFlowTest &t) {
             t.im->script(QStringLiteral("createGroup"),
                          FakeImOutcome{0ms, false,
                                        std::make_exception_ptr(creationFailure(
                                            ImGroupCreationFailureKind::rejected))});
         },
         QStringLiteral("创建群聊失败，请再次点击完成重试"), false, false, 1,
         Next::recoversNewGrant},
        {"unknown after the mark",
         [](ChatGroupCreationFlowTest &t) {
             t.im->script(QStringLiteral("createGroup"),
                          FakeImOutcome{0ms, false,
                                        std::make_exception_ptr(creationFailure(
                                            ImGroupCreationFailureKind::unknown, QString()))});
         },
         kPending, true, true, 1, Next::refuses},
        {"another IM failure after the mark",
         [](ChatGroupCreationFlowTest &t) {
             t.im->failNext(QStringLiteral("createGroup"),
                            ImClientException(QStringLiteral("断开")));
         },
         kPending, true, true, 1, Next::refuses},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before start(), so the new run does not load the draft of the case before.
        runTask(preferences.clear());
        group = ServiceGroup();
        im->clearCalls();
        start();
        select({7, 9});
        c.arrange(*this);
        complete();
        EXPECT_EQ(host.texts, QStringList{c.text});
        EXPECT_EQ(host.backs, c.back ? 1 : 0);
        ASSERT_TRUE(stored());
        EXPECT_EQ(stored()->clientCreateSdkInvoked, c.storedFlag);
        EXPECT_TRUE(host.entries.isEmpty());
        EXPECT_EQ(imCreations().size(), c.imCalls);
        const int creationsBefore = int(imCreations().size());
        const int grantsBefore = group.grantsIssued;

        // A fresh host, so the checks below see the second attempt only.
        host = Host();
        // The server's counts run on across the cases, so the wait compares with the value from
        // before the attempt.
        const int confirmations = server.count("PUT", kConfirm);
        complete();
        if (c.next != Next::refuses) {
            // The confirmation lands before the next case resets the service.
            EXPECT_TRUE(waitUntil(
                [&] { return server.count("PUT", kConfirm) == confirmations + 1; }, 5000));
        }
        switch (c.next) {
        // After a failed connection the creations go from 0 to 1 while grantsIssued stays at 1.
        // The flow must have kept the grant, as a repeated key would be answered without one.
        case Next::retriesSameGrant:
            EXPECT_EQ(imCreations().size(), creationsBefore + 1);
            EXPECT_EQ(group.grantsIssued, grantsBefore) << "the same grant again";
            EXPECT_EQ(host.entries.size(), 1);
            break;
        // Both numbers go from 1 to 2: the rejected call and its grant, then the recovered grant
        // and the call made with it.
        case Next::recoversNewGrant:
            EXPECT_EQ(imCreations().size(), creationsBefore + 1);
            EXPECT_EQ(group.grantsIssued, grantsBefore + 1) << "a recovered grant";
            EXPECT_EQ(host.entries.size(), 1);
            break;
        case Next::refuses:
            EXPECT_EQ(imCreations().size(), creationsBefore);
            EXPECT_EQ(host.texts, QStringList{kNoSecond});
            break;
        }
        // Both attempts together sent one creation request; the second goes on with the group that
        // the draft already names.
        EXPECT_EQ(group.keysSeen.size(), 1);
        // Goes over the lines of the earlier cases too, as logLines is not emptied between them.
        for (const QString &line : logLines) {
            EXPECT_FALSE(line.contains(QStringLiteral("grant-"))) << line.toStdString();
        }
    }
}

// The IM call ends well, but for a session that is over: the new user must see neither a text nor
// a chat, and no confirmation may go out.
TEST_F(ChatGroupCreationFlowTest, ASessionChangeDuringTheImCallDropsTheResultSilently)
{
    select({7, 9});
    im->hangNext(QStringLiteral("createGroup"));
    TaskProbe<void> running = completeInBackground();
    ASSERT_TRUE(waitUntil([&] { return im->count(QStringLiteral("createGroup")) == 1; }, 5000));
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No,
                    SessionStore::Authentication::StartsNew);
    im->releaseHung();
    ASSERT_TRUE(waitUntil([&] { return running.done(); }, 5000));
    EXPECT_TRUE(host.texts.isEmpty());
    EXPECT_TRUE(host.entries.isEmpty());
    // This is still user 42's draft. The mark stays, so that user's next attempt does not simply
    // create the group again.
    EXPECT_EQ(stored()->clientCreateSdkInvoked, true);
    EXPECT_EQ(server.count("PUT", kConfirm), 0);
}

// Three refusals, none of which reaches the IM client. Only the middle one sends the creation
// request, so the count stays at 1 to the end: too few friends and a missing session are noticed
// without asking the service.
TEST_F(ChatGroupCreationFlowTest, RefusalsBeforeAnyRequest)
{
    select({7});
    complete();
    EXPECT_EQ(host.texts, QStringList{QStringLiteral("请选择 2～99 位好友")});

    // Added to the 7 already chosen, which makes two, the fewest the text above allows.
    select({9});
    accountProvisioning = true;
    host = Host();
    complete();
    EXPECT_EQ(host.texts, QStringList{QStringLiteral("通讯录聊天账号状态异常，请刷新后重试")});
    EXPECT_TRUE(imCreations().isEmpty());
    EXPECT_EQ(server.count("POST", kCreate), 1);
    EXPECT_TRUE(logLines.last().contains(QStringLiteral("stage=authorization")))
        << logLines.last().toStdString();

    container->read(sessionStoreProvider.notifier()).clear();
    host = Host();
    complete();
    EXPECT_EQ(host.texts, QStringList{QStringLiteral("登录状态已失效，请重新登录")});
    EXPECT_EQ(server.count("POST", kCreate), 1);
}

TEST_F(ChatGroupCreationFlowTest, AnExpiredGrantIsRecoveredOnlyWhileTheImCreationCertainlyDidNotRun)
{
    select({7, 9});
    // The first answer's grant has already expired when it arrives.
    server.enqueue("POST", kCreate, [this] {
        // The expiry set 600 seconds ahead by issueGrant() is overwritten with a time one second
        // in the past. The lambda is called on the spot, so the reply is ready before complete()
        // starts.
        Json answer = authorization(issueGrant());
        answer["creation_expires_at"] =
            IsoDateTime::formatUtc(clock->nowUtc().addSecs(-1)).toStdString();
        group.keysSeen.append(QStringLiteral("first"));
        return FakeReply::envelope(answer);
    }());
    complete();
    // Grant 1 came expired, one recovery issued grant 2 with a fresh 600 seconds, and the single
    // IM creation followed. Replacing the grant is allowed here because no IM call had been made
    // with the first.
    EXPECT_EQ(server.count("POST", kRecovery), 1);
    EXPECT_EQ(imCreations().size(), 1);
    EXPECT_EQ(host.entries.size(), 1);
}
