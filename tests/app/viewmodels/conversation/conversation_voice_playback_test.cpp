// Voice playback on the chat page: which tap wins, where the audio comes
// from, how long the app's audio is held, and what a failure shows.

#include "app/models/im/im_message_action_errors.h"
#include "app/viewmodels/conversation/conversation_voice_playback.h"
#include "conversation_page_world.h"
#include "fake_voice_player.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The call name by which the fake client counts, delays, fails or hangs source lookups, so a test
// can steer the lookup without touching the player.
const QString kResolve = QStringLiteral("resolveVoicePlaybackSource");

// The parameters come path first, but ImVoiceContent takes the url first, so the two moves below
// cross over. Both are optional strings, and swapping them would compile.
ImMessagePtr voiceMessage(const QString &id, std::optional<QString> path,
                          std::optional<QString> url)
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = ImConversationKey{ImConversationKind::c2c, QStringLiteral("peer")};
    m.senderImUserId = QStringLiteral("peer");
    m.kind = ImMessageKind::voice;
    m.voice = ImVoiceContent{4, std::move(url), std::move(path), 2048};
    m.sentAt = minuteOf(1);
    return makeImMessage(std::move(m));
}

ImMessagePtr remoteVoice(const QString &id)
{
    return voiceMessage(id, std::nullopt,
                        QStringLiteral("https://cdn.example.test/%1.m4a").arg(id));
}

// Has to build the same address as remoteVoice(), since the tests compare it with what the player
// was told to load.
QString urlOf(const QString &id)
{
    return QStringLiteral("https://cdn.example.test/%1.m4a").arg(id);
}

// Runs the playback object without a page: a real controller over a fake player, a fake client on
// a virtual clock, and an audio guard whose leases can be counted.
class ConversationVoicePlaybackTest : public ::testing::Test
{
protected:
    ConversationVoicePlaybackTest()
    {
        ConversationVoicePlayback::Sources sources;
        sources.controller = controller;
        sources.audio = audio;
        sources.client = [this]() -> std::shared_ptr<ImMessageActionClient> { return client; };
        // Read through a lambda and not copied, so a test that resets `scope` while a tap waits
        // signs out that very tap.
        sources.scope = [this] { return scope; };
        sources.logger = engine.logger();
        voice = std::make_unique<ConversationVoicePlayback>(std::move(sources));
        QObject::connect(voice.get(), &ConversationVoicePlayback::toast,
                         [this](const QString &text) { toasts.append(text); });
    }

    // A tap, left running when it waits.
    TaskProbe<void> tap(const ImMessagePtr &message)
    {
        return TaskProbe<void>(voice->toggle(message));
    }
    // Checks the key as well as the status, because another message may be the one playing.
    bool plays(const QString &id) const
    {
        return voice->state().messageKey == id &&
               voice->state().status == ImVoicePlaybackStatus::playing;
    }
    QStringList failures() const { return engine.logMessages(QStringLiteral("im.voice")); }

    // Members are built in the order they are declared: the client's initializer uses the clock
    // and the controller's uses the player, so both must stay above their users.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    TestEngine engine;
    std::shared_ptr<FakeImChatClient> client = std::make_shared<FakeImChatClient>(clock);
    std::shared_ptr<FakeVoicePlayer> player = std::make_shared<FakeVoicePlayer>();
    // Only the page's leases: the controller keeps its own on another guard.
    std::shared_ptr<ImMessageSoundAudioGuard> audio = std::make_shared<ImMessageSoundAudioGuard>();
    std::shared_ptr<ImVoicePlaybackController> controller =
        fakeVoiceController(player, std::make_shared<ImMessageSoundAudioGuard>());
    // A value means signed in; the sign-out test resets it.
    std::optional<ConversationVoiceScope> scope = ConversationVoiceScope{QStringLiteral("42"), 1};
    // Held by pointer so that a test can destroy it early while the controller, client and guard
    // live on.
    std::unique_ptr<ConversationVoicePlayback> voice;
    QStringList toasts;
};

// Taps one message three times. The first tap resolves and loads, the second pauses and the third
// plays on, with the counts of lookups and loads both staying at 1.
TEST_F(ConversationVoicePlaybackTest,
       TappingThePlayingMessagePausesWithoutResolvingAgainThenResumes)
{
    const ImMessagePtr m1 = remoteVoice(QStringLiteral("m1"));
    ASSERT_TRUE(tap(m1).done());
    EXPECT_TRUE(plays(QStringLiteral("m1")));
    EXPECT_EQ(player->loads(), QStringList{urlOf(QStringLiteral("m1"))});

    ASSERT_TRUE(tap(m1).done());
    EXPECT_EQ(voice->state().status, ImVoicePlaybackStatus::paused);
    // Paused still holds the audio.
    EXPECT_EQ(audio->activeLeases(), 1);

    ASSERT_TRUE(tap(m1).done());
    EXPECT_TRUE(plays(QStringLiteral("m1")));
    EXPECT_EQ(client->count(kResolve), 1);
    EXPECT_EQ(player->loads().size(), 1);
    // Looks at the last two calls only, so whatever the player was told before the first play is
    // not pinned down here.
    EXPECT_EQ(player->calls.mid(player->calls.size() - 2), (QStringList{"pause", "play"}));
    EXPECT_EQ(voice->heldLeases(), 1);
    EXPECT_EQ(audio->activeLeases(), 1);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ConversationVoicePlaybackTest, AThenBQuicklyPlaysOnlyBAndGivesBackAsLease)
{
    // Delays only the next lookup. The tap on a waits 300ms while b, tapped second, resolves at
    // once and overtakes it.
    client->delayNext(kResolve, 300ms);
    const TaskProbe<void> a = tap(remoteVoice(QStringLiteral("a")));
    const TaskProbe<void> b = tap(remoteVoice(QStringLiteral("b")));
    ASSERT_TRUE(b.done());
    EXPECT_FALSE(a.done());
    // The waiting tap already holds a lease beside the one for b, so a lease is taken before the
    // source is known.
    EXPECT_EQ(audio->activeLeases(), 2);

    // Now the source for a arrives late. That tap must notice that b is newer, give back its lease
    // and leave the player alone.
    advanceClock(*clock, 300ms);
    ASSERT_TRUE(a.done());
    EXPECT_TRUE(plays(QStringLiteral("b")));
    EXPECT_EQ(player->loads(), QStringList{urlOf(QStringLiteral("b"))});
    EXPECT_EQ(voice->heldLeases(), 1);
    EXPECT_EQ(audio->activeLeases(), 1);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ConversationVoicePlaybackTest, SwitchingMessagesKeepsOneLeaseAndCompletionGivesItBack)
{
    ASSERT_TRUE(tap(remoteVoice(QStringLiteral("a"))).done());
    ASSERT_TRUE(tap(remoteVoice(QStringLiteral("b"))).done());
    EXPECT_TRUE(plays(QStringLiteral("b")));
    EXPECT_EQ(audio->activeLeases(), 1);

    // No tap ends this playback: the completed state travels from the player through the
    // controller, and the page's lease goes back when the state turns idle.
    player->finish();
    EXPECT_EQ(voice->state(), ImVoicePlaybackState::idle());
    EXPECT_EQ(voice->heldLeases(), 0);
    EXPECT_EQ(audio->activeLeases(), 0);
}

TEST_F(ConversationVoicePlaybackTest, AnUploadingEchoPlaysFromItsOwnFile)
{
    // Has a path and no url, as a message that is still uploading would. The path reaches the
    // player as a file URL, and the client is not asked for a source.
    const ImMessagePtr echo = voiceMessage(QStringLiteral("local-media:7"),
                                           QStringLiteral("/tmp/voice-7.m4a"), std::nullopt);
    ASSERT_TRUE(tap(echo).done());
    EXPECT_TRUE(plays(QStringLiteral("local-media:7")));
    EXPECT_EQ(player->loads(), QStringList{QStringLiteral("file:///tmp/voice-7.m4a")});
    EXPECT_EQ(client->count(kResolve), 0);
}

TEST_F(ConversationVoicePlaybackTest, AFailureToastsWhatTheUserCanDoAndLogsWhereItFailed)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        ImMessagePtr message;
        QString toast;
        QString log;
    };
    // The first two rows fail in the lookup and log stage=resolve; the last two get past it and
    // log stage=play. The toast follows the error and not the stage: only the damaged download
    // shows damagedText().
    const Case cases[] = {
        {"a damaged download",
         [this] {
             client->script(kResolve,
                            {0ms, false, std::make_exception_ptr(ImVoiceUnavailableException())});
         },
         remoteVoice(QStringLiteral("m1")), ConversationVoicePlayback::damagedText(),
         "IM voice playback failed: stage=resolve, error=ImVoiceUnavailableException"},
        {"the IM service refusing",
         [this] {
             // The code 6014 and the kind come back in the log line, while the message "down" does
             // not.
             client->failNext(kResolve, ImClientException("down", 6014, ImFailureKind::transient));
         },
         remoteVoice(QStringLiteral("m1")), ConversationVoicePlayback::unavailableText(),
         "IM voice playback failed: stage=resolve, error=ImClientException, sdkCode=6014, "
         "kind=transient"},
        {"no audio device", [this] { player->failingSchemes = {QStringLiteral("https")}; },
         remoteVoice(QStringLiteral("m1")), ConversationVoicePlayback::unavailableText(),
         "IM voice playback failed: stage=play, error=ImVoicePlaybackException, "
         "source=https,error=PlayerException,code=no_audio_output"},
        {"only an http address", [] {},
         voiceMessage(QStringLiteral("m2"), std::nullopt,
                      QStringLiteral("http://cdn.example.test/m2.m4a")),
         ConversationVoicePlayback::unavailableText(),
         "IM voice playback failed: stage=play, error=ImVoiceUnavailableError"},
    };
    // The rows share one fixture, so each must also leave playback fit for the next tap, with no
    // lease left over from the failure.
    for (const Case &c : cases) {
        toasts.clear();
        engine.clearLog();
        // Cleared before arrange(), which fills the set for the row without an audio device;
        // clearing it afterwards would undo that row's failure.
        player->failingSchemes.clear();
        c.arrange();
        ASSERT_TRUE(tap(c.message).done()) << c.what;
        EXPECT_EQ(toasts, QStringList{c.toast}) << c.what;
        EXPECT_EQ(failures(), QStringList{c.log}) << c.what;
        EXPECT_EQ(voice->heldLeases(), 0) << c.what;
        EXPECT_EQ(audio->activeLeases(), 0) << c.what;
    }
}

TEST_F(ConversationVoicePlaybackTest, ASupersededOrSignedOutTapFailsSilently)
{
    // The same exception toasts in the test above. Here it arrives after 300ms, when b has taken
    // over, so it must be neither shown nor logged.
    client->script(kResolve,
                   {300ms, false, std::make_exception_ptr(ImVoiceUnavailableException())});
    const TaskProbe<void> superseded = tap(remoteVoice(QStringLiteral("a")));
    ASSERT_TRUE(tap(remoteVoice(QStringLiteral("b"))).done());
    advanceClock(*clock, 300ms);
    ASSERT_TRUE(superseded.done());

    // This lookup succeeds, but the scope goes while it waits. The tap therefore has to check the
    // scope again after the lookup and not just at its start.
    client->delayNext(kResolve, 300ms);
    const TaskProbe<void> signedOut = tap(remoteVoice(QStringLiteral("c")));
    scope.reset();
    advanceClock(*clock, 300ms);
    ASSERT_TRUE(signedOut.done());
    EXPECT_FALSE(player->loads().contains(urlOf(QStringLiteral("c"))));

    // Signed out, a tap does nothing at all.
    ASSERT_TRUE(tap(remoteVoice(QStringLiteral("d"))).done());
    // The three lookups are those for a, b and c; the tap on d ended before it reached the client.
    EXPECT_EQ(client->count(kResolve), 3);

    // Neither the late failure of a nor the lost scope disturbs b, which keeps playing with its
    // single lease.
    EXPECT_TRUE(plays(QStringLiteral("b")));
    EXPECT_EQ(voice->heldLeases(), 1);
    EXPECT_EQ(audio->activeLeases(), 1);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(failures().isEmpty());
}

TEST_F(ConversationVoicePlaybackTest, StoppingSilencesPlaybackAndGivesBackEveryLease)
{
    ASSERT_TRUE(tap(remoteVoice(QStringLiteral("a"))).done());
    // Unlike a delay, a hang has no end on the clock; the lookup stays open until releaseHung().
    client->hangNext(kResolve);
    const TaskProbe<void> waiting = tap(remoteVoice(QStringLiteral("b")));
    // One lease belongs to a, which is playing, and one to b, which is still resolving.
    EXPECT_EQ(audio->activeLeases(), 2);

    // Stopping gives back both leases right away, without waiting for the lookup that still hangs.
    ASSERT_TRUE(TaskProbe<void>(voice->stop()).done());
    EXPECT_EQ(voice->state(), ImVoicePlaybackState::idle());
    EXPECT_EQ(voice->heldLeases(), 0);
    EXPECT_EQ(audio->activeLeases(), 0);

    // The tap that was resolving gives up when its source arrives.
    client->releaseHung();
    // The released lookup resumes its tap through the event loop, so events must run before the
    // probe can be done.
    drainEvents();
    ASSERT_TRUE(waiting.done());
    EXPECT_EQ(player->loads(), QStringList{urlOf(QStringLiteral("a"))});
    EXPECT_EQ(audio->activeLeases(), 0);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ConversationVoicePlaybackTest, APageThatGoesSilencesItsPlaybackAndGivesBackItsLeases)
{
    ASSERT_TRUE(tap(remoteVoice(QStringLiteral("a"))).done());
    client->hangNext(kResolve);
    const TaskProbe<void> waiting = tap(remoteVoice(QStringLiteral("b")));
    // Destroying the object gives back the leases at once, as the check before drainEvents()
    // shows. Silencing the shared controller may take a turn of the event loop, so its state is
    // checked after it.
    voice.reset();
    EXPECT_EQ(audio->activeLeases(), 0);
    drainEvents();
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::idle());
    EXPECT_FALSE(player->playing);

    // The waiting tap outlives the object it was called on. It must still run to its end, and b
    // must not reach the player.
    client->releaseHung();
    drainEvents();
    ASSERT_TRUE(waiting.done());
    EXPECT_EQ(player->loads(), QStringList{urlOf(QStringLiteral("a"))});
}

// The page state's side: its controller comes from the provider and its
// stops come from what the page goes through.
class ConversationPageVoiceTest : public ::testing::Test
{
protected:
    ConversationPageVoiceTest()
    {
        // Added before a test opens its page, so that the page finds this controller in the
        // provider. The player is already built here, because the constructor body runs after all
        // member initializers.
        world.extraOverrides.push_back(fakeVoiceControllerOverride(player));
    }

    // Settles the page before returning it, so messages().last() is m1 until a test adds
    // something.
    ConversationPageState &openPeer()
    {
        world.fake->messages = {remoteVoice(QStringLiteral("m1"))};
        ConversationPageState &page = world.openPeer();
        EXPECT_TRUE(world.settle(page));
        return page;
    }
    // Runs pending events before each check, because the page's actions return before their work
    // is done.
    bool until(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            drainEvents();
            return done();
        });
    }
    // Here the page and the controller share the provider's guard, so the number covers the leases
    // of both. That is why a test asks for more than 0 during playback and for exactly 0 after it.
    int leases()
    {
        return world.container().read(imMessageSoundAudioGuardProvider)->activeLeases();
    }

    ConversationPageWorld world;
    std::shared_ptr<FakeVoicePlayer> player = std::make_shared<FakeVoicePlayer>();
};

TEST_F(ConversationPageVoiceTest, AnUploadingVoiceEchoPlaysFromItsFileAndRemovingItStopsPlayback)
{
    ConversationPageState &page = openPeer();
    // The upload fails only after a second of virtual time, which leaves the echo uploading while
    // the test plays it.
    world.fake->script(QStringLiteral("sendMedia"),
                       {1s, false, std::make_exception_ptr(ImClientException("lost"))});
    ASSERT_TRUE(runTask(page.submitMedia(ImMediaDraft(
        ImMessageKind::voice,
        ImBinarySource{QStringLiteral("voice.m4a"), 2048, QStringLiteral("/tmp/voice.m4a")},
        ImVoiceRecording{QStringLiteral("/tmp/voice.m4a"), 3}))));
    // Waits for the upload to start, so that the echo is in the list before it is picked as the
    // last message.
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendMedia")) == 1; }));
    const ImMessagePtr echo = page.messages().last();
    ASSERT_TRUE(echo->providerMessageId.startsWith(QStringLiteral("local-media:")));

    page.toggleVoicePlayback(echo);
    ASSERT_TRUE(
        until([&] { return page.voicePlayback().status == ImVoicePlaybackStatus::playing; }));
    EXPECT_EQ(player->loads(), QStringList{QStringLiteral("file:///tmp/voice.m4a")});
    EXPECT_EQ(world.fake->count(kResolve), 0);

    // The upload fails; the echo may then be removed, which ends its playback.
    world.advance(1s);
    ASSERT_TRUE(until(
        [&] { return page.echoActions(echo).contains(ConversationEchoAction::removeLocal); }));
    // A failed upload alone does not end playback; removing the echo does.
    EXPECT_EQ(page.voicePlayback().status, ImVoicePlaybackStatus::playing);
    page.runEchoAction(echo, ConversationEchoAction::removeLocal);
    ASSERT_TRUE(until([&] { return page.voicePlayback() == ImVoicePlaybackState::idle(); }));
    EXPECT_EQ(page.voice().heldLeases(), 0);
    EXPECT_EQ(leases(), 0);
    EXPECT_FALSE(player->playing);
}

TEST_F(ConversationPageVoiceTest, LosingTheForegroundStopsPlaybackAndADamagedFileIsToasted)
{
    ConversationPageState &page = openPeer();
    ToastLog toasts(page);
    page.toggleVoicePlayback(page.messages().last());
    ASSERT_TRUE(
        until([&] { return page.voicePlayback().status == ImVoicePlaybackStatus::playing; }));
    EXPECT_GT(leases(), 0);

    // On the desktop the window losing focus is enough.
    page.setLifecycleState(AppLifecycleState::Inactive);
    ASSERT_TRUE(until([&] { return page.voicePlayback() == ImVoicePlaybackState::idle(); }));
    EXPECT_EQ(leases(), 0);
    EXPECT_FALSE(player->playing);

    page.setLifecycleState(AppLifecycleState::Resumed);
    // Scripted only now, so that the first tap could play. Coming back to the foreground does not
    // resume anything, and the next tap on the same message looks its source up again.
    world.fake->script(kResolve,
                       {0ms, false, std::make_exception_ptr(ImVoiceUnavailableException())});
    page.toggleVoicePlayback(page.messages().last());
    ASSERT_TRUE(until([&] { return !toasts.texts.isEmpty(); }));
    // Spelled out in full, so a changed wording fails here, while the tests above compare with
    // damagedText().
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("该语音文件已损坏，请发送方重新录制")});
    EXPECT_EQ(leases(), 0);
}

} // namespace
