/*
 * Tests the synchroniser that brings the SDK's pinned conversations in line with the saved
 * preferences. A run reads the scripted pages, compares them with the pin states of a fake client
 * and writes the differences; what fails leaves a marker in pending and, where the tests expect
 * one, a timed retry. The fixture wires the synchroniser into a provider container with fake
 * repositories and a virtual clock, so delays pass when a test advances the clock. Results are
 * read from the probes, the client's recorded calls, the pending markers and the diagnostic lines.
 */
#include "app/api/im/im_repository_providers.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/services/im/im_push_binding.h"
#include "app/stores/messages/conversation_pins.h"
#include "framework/json/json.h"
#include "im_test_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>
#include <map>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

using Type = ConversationPreferenceType;
using Page = CursorPage<ConversationPreferenceSnapshot>;

// The container's connection state watches this provider, so a test can break the connection by
// setting a new state here.
inline const StateProvider<ImConnectionState> testConnectionState(ImConnectionState::connected);

ConversationPreferenceSnapshot item(Type type, const QString &providerId, bool pinned,
                                    qint64 version = 1, const QString &id = QStringLiteral("1"))
{
    ConversationPreferenceSnapshot snapshot;
    snapshot.type = type;
    snapshot.id = id;
    // A blank provider id is stored as no id at all, which is how a test gets a preference without
    // a conversation.
    snapshot.providerId =
        providerId.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(providerId);
    snapshot.pinned = pinned;
    snapshot.version = version;
    snapshot.hasPreference = true;
    return snapshot;
}

// The saved preferences as pages by (type, cursor); a missing page is empty.
class ScriptedPreferences final : public ConversationPreferenceRepository
{
public:
    std::map<std::pair<Type, QString>, Page> pages;
    QStringList requests;

    QCoro::Task<Page> fetch(std::optional<QString> cursor, Type type) override
    {
        requests.append(conversationPreferenceWireValue(type) + QLatin1Char('@') +
                        cursor.value_or(QString()));
        // Indexing the map adds a default Page for a key no test has scripted, so such a request
        // succeeds instead of throwing.
        const Page page = pages[{type, cursor.value_or(QString())}];
        co_return page;
    }
};

class ScriptedPushPreferences final : public PushPreferenceRepository
{
public:
    qint64 version = 4;
    // Stands in for the number of account runs: a run of syncLatest reads the push preference
    // once, so the retry tests count attempts with it.
    int fetches = 0;
    using PushPreferenceRepository::fetch;
    // The using declaration above keeps the base's fetch names visible, which this override would
    // otherwise hide.
    QCoro::Task<PushPreference> fetch(std::optional<CancellationToken>) override
    {
        ++fetches;
        PushPreference preference;
        preference.version = version;
        co_return preference;
    }
    QCoro::Task<PushPreference> update(PushPreferenceUpdate,
                                       std::optional<CancellationToken>) override
    {
        // The co_return below cannot be reached, but it makes this function a coroutine. The
        // exception is then stored in the task and surfaces where the task is awaited, not at the
        // call.
        throw std::logic_error("the synchroniser never writes");
        co_return PushPreference{};
    }
};

class SynchronizerTest : public ::testing::Test
{
protected:
    // Shared by the fake client and the container, so one advance moves both the client's delays
    // and the synchroniser's retry timers.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    TestEngine engine;
    std::shared_ptr<FakeImChatClient> client = std::make_shared<FakeImChatClient>(clock);
    std::shared_ptr<ScriptedPreferences> preferences = std::make_shared<ScriptedPreferences>();
    std::shared_ptr<ScriptedPushPreferences> push = std::make_shared<ScriptedPushPreferences>();
    QStringList diagnostics;
    // Declared after the members it uses. Members are built in order and destroyed in reverse, so
    // the clock, the repositories and the diagnostics list exist before the overrides refer to
    // them and are still there while the container goes down.
    ProviderContainer container{{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        sessionPersistenceProvider.overrideWithValue(std::static_pointer_cast<SessionPersistence>(
            std::make_shared<MemorySessionPersistence>())),
        initialAuthTokensProvider.overrideWithValue(
            std::optional<AuthTokenSnapshot>(signedInAs(QStringLiteral("42")))),
        imPushBindingProvider.overrideWithValue(ImPushBinding{1, 1400000001}),
        imPreferenceSyncConnectionStateProvider.overrideWith(
            [](Ref &ref) { return ref.watch(testConnectionState); }),
        conversationPreferenceRepositoryProvider.overrideWith(
            [this](Ref &) -> std::shared_ptr<ConversationPreferenceRepository> {
                return preferences;
            }),
        pushPreferenceRepositoryProvider.overrideWith(
            [this](Ref &) -> std::shared_ptr<PushPreferenceRepository> { return push; }),
        imNotificationPreferenceDiagnosticsProvider.overrideWith([this](Ref &) {
            return std::make_shared<ImNotificationPreferenceDiagnostics>(
                [this](const QString &line) { diagnostics.append(line); });
        }),
    }};

    ImNotificationPreferenceSync &synchronizer()
    {
        return *container.read(imNotificationPreferenceSynchronizerProvider);
    }
    QSet<QString> pending() { return container.read(imNotificationPreferencePendingProvider); }
    void setForeground(bool on)
    {
        container.read(imNotificationPreferenceForegroundProvider.notifier()).setState(on);
    }
    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }

    // Starts a run and hands back a probe holding its outcome, so a test can look at a run that is
    // still waiting. The default shouldContinue is an empty function, meaning the caller sets no
    // condition.
    TaskProbe<void> sync(ImPreferenceSyncTrigger trigger = ImPreferenceSyncTrigger::login,
                         std::function<bool()> shouldContinue = {})
    {
        return TaskProbe<void>(synchronizer().syncLatest(client, trigger, shouldContinue));
    }
    // Takes the "kind:id" form that the fake client and the markers use and splits it at the first
    // colon: "group:g1" gives a group with id "g1". Whatever does not start with "group" is
    // treated as c2c, and blanks in the id are kept.
    TaskProbe<void> pin(const QString &conversation, bool pinned, qint64 version)
    {
        const qsizetype colon = conversation.indexOf(QLatin1Char(':'));
        const ImConversationKey key{conversation.startsWith(QStringLiteral("group"))
                                        ? ImConversationKind::group
                                        : ImConversationKind::c2c,
                                    conversation.mid(colon + 1)};
        return TaskProbe<void>(synchronizer().submitConversationPin(client, key, pinned, version));
    }
    static QString failureOf(const TaskProbe<void> &probe)
    {
        try {
            probe.value();
        } catch (const ImPreferenceSyncStateError &e) {
            return e.message();
        } catch (const ImClientException &e) {
            return e.message();
        }
        return QStringLiteral("<none>");
    }
    // Lists the attempted writes in call order. An attempt counts when it starts, so writes that
    // are still delayed or that fail are included.
    QStringList pinWrites() const
    {
        QStringList out;
        for (const FakeImCall &call : client->calls)
            if (call.method == QStringLiteral("setConversationPinned"))
                out.append(call.detail);
        return out;
    }
    // Shortens each diagnostic JSON line to "phase/trigger#batch", for example "start/login#1", so
    // a whole sequence can be compared at once.
    QStringList phases() const
    {
        QStringList out;
        for (const QString &line : diagnostics) {
            const Json json = parseJson(line.toUtf8());
            out.append(QString::fromStdString(json["phase"].get<std::string>()) + QLatin1Char('/') +
                       QString::fromStdString(json["trigger"].get<std::string>()) +
                       QLatin1Char('#') + QString::number(json["batch"].get<qint64>()));
        }
        return out;
    }
};

TEST_F(SynchronizerTest, TwoRequestsForOneAccountShareOneBatch)
{
    preferences->pages[{Type::chatGroup, {}}] =
        Page{{item(Type::chatGroup, "g1", true)}, {}, false};
    client->pinStates = {{QStringLiteral("group:g1"), false}};
    // Holds the first run open for a second, which gives the second request a batch to join.
    client->delayNext(QStringLiteral("loadConversationPinStates"), 1s);

    bool firstWants = true;
    // The flag is captured by reference, so the answer can change while the run is waiting.
    const auto first = sync(ImPreferenceSyncTrigger::login, [&firstWants] { return firstWants; });
    const auto second = sync(ImPreferenceSyncTrigger::foreground);
    EXPECT_TRUE(pending().contains(QStringLiteral("account")));
    firstWants = false; // the second caller still wants it
    advance(1s);

    ASSERT_TRUE(first.done());
    ASSERT_TRUE(second.done());
    EXPECT_NO_THROW(first.value());
    EXPECT_NO_THROW(second.value());
    EXPECT_EQ(push->fetches, 1);
    EXPECT_EQ(pinWrites(), QStringList{QStringLiteral("group:g1=on")});
    // The joined request is logged under its own trigger, but the batch keeps number 1 and
    // completes under the trigger that started it.
    EXPECT_EQ(phases(), (QStringList{QStringLiteral("start/login#1"),
                                     QStringLiteral("coalesced/foreground#1"),
                                     QStringLiteral("complete/login#1")}));
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(SynchronizerTest, AListingThatDoesNotMoveOnFailsAndRetriesTwice)
{
    preferences->pages[{Type::chatGroup, {}}] =
        Page{{item(Type::chatGroup, "g1", false)}, QStringLiteral("5"), true};
    // Asking for cursor "5" returns cursor "5" again while claiming there is more. Followed
    // blindly this would loop for ever, so the run has to give up and fail.
    preferences->pages[{Type::chatGroup, QStringLiteral("5")}] =
        Page{{}, QStringLiteral("5"), true};
    const auto run = sync();
    ASSERT_TRUE(run.done());
    EXPECT_EQ(failureOf(run), QStringLiteral("通知偏好列表未完整读取，等待重试"));
    EXPECT_TRUE(pending().contains(QStringLiteral("account")));

    // Together with the next step this makes exactly 2000 ms. Stopping one millisecond short
    // proves that the retry is not early.
    advance(1999ms);
    EXPECT_EQ(push->fetches, 1);
    advance(1ms);
    EXPECT_EQ(push->fetches, 2) << "first retry after 2 s";
    // The second delay runs from the first retry, not from the original failure: 9999 ms and 1 ms
    // make its 10 s.
    advance(9999ms);
    EXPECT_EQ(push->fetches, 2);
    advance(1ms);
    EXPECT_EQ(push->fetches, 3) << "second retry after 10 s";
    advance(10min);
    EXPECT_EQ(push->fetches, 3) << "no third retry until another trigger";
    EXPECT_TRUE(pending().contains(QStringLiteral("account")));
}

TEST_F(SynchronizerTest, WritesOnlyPinsTheSdkHasAndDisagreesWith)
{
    // Four cases in one page: "same" already agrees, "absent" is unknown to the SDK, "differs"
    // needs a write, and the blank id belongs to no conversation.
    preferences->pages[{Type::chatGroup, {}}] =
        Page{{item(Type::chatGroup, "same", true), item(Type::chatGroup, "absent", true),
              item(Type::chatGroup, "differs", true), item(Type::chatGroup, "   ", true)},
             {},
             false};
    preferences->pages[{Type::c2c, {}}] = Page{{item(Type::c2c, "u1", false)}, {}, false};
    client->pinStates = {{QStringLiteral("group:same"), true},
                         {QStringLiteral("group:differs"), false},
                         {QStringLiteral("c2c:u1"), true}};
    const auto run = sync();
    ASSERT_TRUE(run.done());
    EXPECT_NO_THROW(run.value());
    // The group pin is written before the friend's. The friend is saved as unpinned but pinned in
    // the SDK, so the write switches it off.
    EXPECT_EQ(pinWrites(),
              (QStringList{QStringLiteral("group:differs=on"), QStringLiteral("c2c:u1=off")}));
    EXPECT_TRUE(pending().isEmpty());
    const auto pins = container.read(conversationPinsProvider);
    EXPECT_TRUE(pins.contains(QStringLiteral("group:absent")));
    // The four are the three named groups and u1. The map thus holds saved preferences that are
    // switched off, and also the one the SDK did not know and that was not written.
    EXPECT_EQ(pins.size(), 4) << "a blank provider id is no conversation";
}

TEST_F(SynchronizerTest, UnreadablePinStatesMarkEveryPinAndFailTheRun)
{
    preferences->pages[{Type::chatGroup, {}}] =
        Page{{item(Type::chatGroup, "g1", true)}, {}, false};
    // Without the SDK's states nothing can be compared, so no write is tried. The saved pin is
    // marked as still open instead, in both the "pin:group:g1" and the "group:g1" form, next to
    // the account marker.
    client->failNext(QStringLiteral("loadConversationPinStates"),
                     ImClientException(QStringLiteral("会话列表加载失败")));
    const auto run = sync();
    ASSERT_TRUE(run.done());
    EXPECT_EQ(failureOf(run), QStringLiteral("会话列表加载失败")) << "the first error ends it";
    EXPECT_EQ(pending(), (QSet<QString>{QStringLiteral("account"), QStringLiteral("pin:group:g1"),
                                        QStringLiteral("group:g1")}));
    EXPECT_TRUE(pinWrites().isEmpty());
}

TEST_F(SynchronizerTest, AGoodReplayClearsAnEarlierGroupOrFriendFailure)
{
    preferences->pages[{Type::chatGroup, {}}] =
        Page{{item(Type::chatGroup, "g1", true)}, {}, false};
    preferences->pages[{Type::c2c, {}}] = Page{{item(Type::c2c, "u1", true)}, {}, false};
    client->pinStates = {{QStringLiteral("group:g1"), false}, {QStringLiteral("c2c:u1"), false}};
    // Queued twice, one failure for each conversation. The first failed write does not stop the
    // run from trying the second, so both end up marked.
    client->failNext(QStringLiteral("setConversationPinned"),
                     ImClientException(QStringLiteral("置顶失败"), 6017));
    client->failNext(QStringLiteral("setConversationPinned"),
                     ImClientException(QStringLiteral("置顶失败"), 6017));
    const auto failed = sync();
    ASSERT_TRUE(failed.done());
    EXPECT_EQ(failureOf(failed), QStringLiteral("置顶失败"));
    EXPECT_TRUE(pending().contains(QStringLiteral("group:g1")));
    EXPECT_TRUE(pending().contains(QStringLiteral("c2c:u1")));

    advance(2s); // the retry replays both, now successfully
    // Two failed attempts from the first run and two good ones from the retry.
    EXPECT_EQ(pinWrites().size(), 4);
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(SynchronizerTest, AFriendGoneFromTheListingLosesItsMarker)
{
    preferences->pages[{Type::c2c, {}}] = Page{{item(Type::c2c, "u1", true)}, {}, false};
    client->pinStates = {{QStringLiteral("c2c:u1"), false}};
    client->failNext(QStringLiteral("setConversationPinned"),
                     ImClientException(QStringLiteral("置顶失败")));
    const auto failed = sync();
    ASSERT_TRUE(failed.done());
    EXPECT_TRUE(pending().contains(QStringLiteral("c2c:u1")));

    // With no pages left the friend is missing from a listing that was read to its end. Its marker
    // has to go, since no later replay would bring up that conversation and clear it.
    preferences->pages.clear();
    // Run by hand without moving the clock, so the result does not come from the timed retry of
    // the failed run.
    const auto later = sync(ImPreferenceSyncTrigger::manual);
    ASSERT_TRUE(later.done());
    EXPECT_NO_THROW(later.value());
    EXPECT_FALSE(pending().contains(QStringLiteral("c2c:u1")));
}

TEST_F(SynchronizerTest, APinChangedDuringItsWriteIsWrittenAgain)
{
    // Delays just the next write. The first pin is in flight for a second, and the second request
    // arrives meanwhile with a newer version and the opposite value.
    client->delayNext(QStringLiteral("setConversationPinned"), 1s);
    const auto first = pin(QStringLiteral("c2c:u1"), true, 1);
    const auto second = pin(QStringLiteral("c2c:u1"), false, 2);
    advance(999ms);
    // At 999 ms the newer value is still held back: two writes for one conversation do not
    // overlap, so the older one cannot finish last and win.
    EXPECT_EQ(pinWrites(), QStringList{QStringLiteral("c2c:u1=on")});
    advance(1ms);
    ASSERT_TRUE(first.done());
    // The first caller succeeds although its value has been replaced. The newer value then goes
    // out as a batch of its own, as the phases below show.
    EXPECT_NO_THROW(first.value());
    ASSERT_TRUE(second.done());
    EXPECT_EQ(pinWrites(),
              (QStringList{QStringLiteral("c2c:u1=on"), QStringLiteral("c2c:u1=off")}));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(
        phases(),
        (QStringList{QStringLiteral("start/automatic#1"), QStringLiteral("complete/automatic#1"),
                     QStringLiteral("start/automatic#2"), QStringLiteral("complete/automatic#2")}));
}

TEST_F(SynchronizerTest, APinStaysMarkedWhileTheAppIsAwayAndIsNotRetried)
{
    setForeground(false);
    const auto background = pin(QStringLiteral("group:g1"), true, 3);
    ASSERT_TRUE(background.done());
    EXPECT_EQ(failureOf(background), QStringLiteral("IM 尚未连接，通知偏好等待同步"));
    EXPECT_TRUE(pending().contains(QStringLiteral("pin:group:g1")));
    // Well past the 2 s and 10 s retry delays, so the empty call list shows that no retry was
    // scheduled while the app is away.
    advance(1min);
    EXPECT_TRUE(client->calls.isEmpty());

    setForeground(true);
    // Now the app is in front but the connection is not up. Either condition alone is enough to
    // refuse the write, with the same message.
    container.read(testConnectionState.notifier()).setState(ImConnectionState::reconnecting);
    EXPECT_EQ(failureOf(pin(QStringLiteral("group:g1"), true, 4)),
              QStringLiteral("IM 尚未连接，通知偏好等待同步"));
}

TEST_F(SynchronizerTest, RefusesPinsWithoutATargetOrASignedInAccount)
{
    // The helper keeps the two blanks as the id, so the key holds no usable conversation.
    const auto blank = pin(QStringLiteral("c2c:  "), true, 1);
    ASSERT_TRUE(blank.done());
    EXPECT_EQ(failureOf(blank), QStringLiteral("置顶设置的账号或会话上下文已变化"));

    // Has to finish before the next pin, so that the request really meets a signed-out session.
    runTask(container.read(sessionStoreProvider.notifier()).clearAndWait());
    const auto signedOut = pin(QStringLiteral("c2c:u1"), true, 1);
    ASSERT_TRUE(signedOut.done());
    EXPECT_EQ(failureOf(signedOut), QStringLiteral("置顶设置的账号或会话上下文已变化"));
    EXPECT_TRUE(pending().isEmpty());
    // Both refusals happen before a batch starts: there is no "start" line and no marker that a
    // later run would have to clear.
    EXPECT_TRUE(diagnostics.isEmpty()) << "nothing was queued";
}

TEST_F(SynchronizerTest, WorkOfAnAccountThatChangedStopsAndLeavesNothingBehind)
{
    // Keeps the run waiting inside the client, so the binding can change halfway through.
    client->delayNext(QStringLiteral("loadConversationPinStates"), 1s);
    const auto run = sync();
    // One of the two binding values changes while the signed-in account stays the same, and that
    // is enough to end the run. The run notices when it resumes after the delay.
    container.read(imPushBindingProvider.notifier()).setState(ImPushBinding{2, 1400000001});
    advance(1s);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(failureOf(run), QStringLiteral("通知偏好同步的账号上下文已变化"));
    // Long enough for both retry delays. A retry would have raised the fetch count above 1.
    advance(1min);
    EXPECT_EQ(push->fetches, 1) << "no retry for a context that is gone";
}

} // namespace
