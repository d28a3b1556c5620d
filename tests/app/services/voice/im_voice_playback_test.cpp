/*
 * Drives the voice playback controller with a fake player, a fake audio session and the sound
 * guard. A toggle resolves the sources, loads them in turn until one works and plays it; the
 * player's streams then move the published state. The fakes note their calls and can be told to
 * fail, so the tests check the order of calls, the states published and the release of the audio
 * lease. Two tests look at the source helpers alone, and one uses the Qt player on a machine
 * without audio output.
 */
#include "app/services/voice/im_voice_playback_controller.h"
#include "app/services/voice/qt_media_backend.h"
#include "app/services/voice/qt_voice_audio_player.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// An audio player that plays what the test says it can.
class FakePlayer final : public ImVoiceAudioPlayer
{
public:
    QCoro::Task<> setSource(QUrl source) override
    {
        calls.append("load:" + source.scheme());
        // Events of the previous source arriving while the next one loads.
        stateEvents.add({false, Processing::loading, std::nullopt});
        // The error is looked up by scheme, so a test can fail the local file and leave the https
        // source playable.
        if (failing.contains(source.scheme()))
            throw ImVoicePlayerException(failing.value(source.scheme()), "cannot play");
        loaded = source;
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls.append(QStringLiteral("play"));
        playing = true;
        stateEvents.add({true, Processing::ready, 3000ms});
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls.append(QStringLiteral("pause"));
        playing = false;
        stateEvents.add({false, Processing::ready, 3000ms});
        co_return;
    }
    // Sends no state event, so a test that expects idle after stop() shows that the controller
    // sets it without the player's help.
    QCoro::Task<> stop() override
    {
        calls.append(QStringLiteral("stop"));
        playing = false;
        co_return;
    }
    void dispose() override { calls.append(QStringLiteral("dispose")); }

    bool isPlaying() const override { return playing; }
    std::chrono::milliseconds position() const override { return at; }
    std::optional<std::chrono::milliseconds> duration() const override { return 3000ms; }
    Stream<PlayerState> states() const override { return stateEvents.stream(); }
    Stream<std::chrono::milliseconds> positions() const override { return positionEvents.stream(); }
    Stream<ImVoicePlayerException> errors() const override { return errorEvents.stream(); }

    QHash<QString, QString> failing; // scheme -> error code
    QStringList calls;
    QUrl loaded;
    bool playing = false;
    std::chrono::milliseconds at{0};
    StreamController<PlayerState> stateEvents;
    StreamController<std::chrono::milliseconds> positionEvents;
    StreamController<ImVoicePlayerException> errorEvents;
};

class FakeSession final : public ImVoiceAudioSession
{
public:
    QCoro::Task<> configureForMusic() override
    {
        ++configured;
        if (fail)
            throw PlatformException(QStringLiteral("failure"), QStringLiteral("busy"));
        co_return;
    }
    int configured = 0;
    bool fail = false;
};

// The path comes first here, but ImVoiceContent takes the URL before the path, so the two are
// passed on in swapped order.
ImVoiceContent voice(std::optional<QString> path, std::optional<QString> url)
{
    return ImVoiceContent{3, std::move(url), std::move(path), 1000};
}

class ImVoicePlaybackTest : public ::testing::Test
{
protected:
    // The body runs once the members below are initialised, so the controller exists by now.
    // Listening from the start lets published hold the states from the first toggle on.
    ImVoicePlaybackTest()
    {
        sub = controller->states().listen(
            [this](const ImVoicePlaybackState &s) { published.append(s); });
    }

    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<ImMessageSoundAudioGuard> audio = std::make_shared<ImMessageSoundAudioGuard>();
    std::shared_ptr<ImVoicePlaybackController> controller =
        ImVoicePlaybackController::create([this] { return player; }, session, audio);
    QList<ImVoicePlaybackState> published;
    // Declared after published, so it is destroyed first and its callback cannot append to a
    // destroyed list.
    StreamSubscription sub;
};

TEST(ImVoicePlaybackSourcesTest, LocalFileFirstThenOnlyHttps)
{
    struct Case
    {
        const char *what;
        std::optional<ImVoiceContent> voice;
        QStringList sources;
    };
    // The path becomes a file URL ahead of the web address, and spaces around both are trimmed; a
    // path of two spaces counts as none. Plain http, a missing host and a missing scheme give no
    // source, while HTTPS in capitals is accepted and comes out in lower case.
    const Case cases[] = {
        {"no voice", std::nullopt, {}},
        {"both",
         voice(" /data/v.m4a ", " https://cdn.example.test/v.m4a "),
         {"file:///data/v.m4a", "https://cdn.example.test/v.m4a"}},
        {"http only", voice("  ", "http://cdn.example.test/v.m4a"), {}},
        {"https without host", voice(std::nullopt, "https:///v.m4a"), {}},
        {"not a URL", voice(std::nullopt, "cdn.example.test/v.m4a"), {}},
        {"upper-case scheme",
         voice(std::nullopt, "HTTPS://cdn.example.test/v"),
         {"https://cdn.example.test/v"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const QUrl &url : resolveImVoicePlaybackSources(c.voice))
            got.append(url.toString());
        EXPECT_EQ(got, c.sources) << c.what;
    }
}

// The player exception adds its code, while the PlatformException is named without one. Of the URL
// just the scheme appears, so host and path stay out of the summary.
TEST(ImVoicePlaybackSourcesTest, AttemptsAreSummarisedBySchemeAndError)
{
    const QUrl file = QUrl::fromLocalFile("/data/v.m4a");
    EXPECT_EQ(summarizeImVoicePlaybackAttempt(
                  std::make_exception_ptr(ImVoicePlayerException("format", "bad")), file),
              "source=file,error=PlayerException,code=format");
    EXPECT_EQ(summarizeImVoicePlaybackAttempt(
                  std::make_exception_ptr(PlatformException("failure", "busy")),
                  QUrl("https://cdn.example.test/v")),
              "source=https,error=PlatformException");
}

// The sources are resolved before anything else: with none left, toggle() throws without
// publishing a loading state or configuring the audio session.
TEST_F(ImVoicePlaybackTest, AVoiceWithOnlyAnHttpSourceFailsAndChangesNothing)
{
    try {
        runTask(controller->toggle("m1", voice(std::nullopt, "http://cdn.example.test/v.m4a")));
        ADD_FAILURE() << "played";
    } catch (const ImVoiceUnavailableError &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("语音文件不可用"));
    }
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::idle());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(session->configured, 0);
}

TEST_F(ImVoicePlaybackTest, AFailingLocalFileFallsBackToTheUrl)
{
    player->failing.insert("file", "format");
    runTask(controller->toggle("m1", voice("/data/v.m4a", "https://cdn.example.test/v.m4a")));
    // A stop comes before each load, so the failed file is cleared before the https source is
    // tried; play follows the load that worked.
    EXPECT_EQ(player->calls, (QStringList{"stop", "load:file", "stop", "load:https", "play"}));
    EXPECT_EQ(session->configured, 1);
    const ImVoicePlaybackState playing{"m1", ImVoicePlaybackStatus::playing, 0ms, 3000ms};
    EXPECT_EQ(controller->state(), playing);
    // Loading, then playing: the failed source's events were ignored.
    EXPECT_EQ(published, (QList<ImVoicePlaybackState>{
                             {"m1", ImVoicePlaybackStatus::loading, 0ms, 0ms}, playing}));
}

// toggle() throws once the last source is used up, and the diagnostic joins the attempts with a
// semicolon in the order tried.
TEST_F(ImVoicePlaybackTest, WhenEverySourceFailsTheStateIsFailed)
{
    player->failing.insert("file", "format");
    player->failing.insert("https", "network");
    try {
        runTask(controller->toggle("m1", voice("/data/v.m4a", "https://cdn.example.test/v.m4a")));
        ADD_FAILURE() << "played";
    } catch (const ImVoicePlaybackException &e) {
        EXPECT_EQ(e.diagnostic(), "source=file,error=PlayerException,code=format;"
                                  "source=https,error=PlayerException,code=network");
    }
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::failed());
}

TEST_F(ImVoicePlaybackTest, TogglingPausesAndResumesWithoutReloading)
{
    const ImVoiceContent content = voice("/data/v.m4a", std::nullopt);
    runTask(controller->toggle("m1", content));
    // No position event is sent, so the 1200 ms seen after the pause must have been read from the
    // player.
    player->at = 1200ms;
    runTask(controller->toggle("m1", content));
    EXPECT_EQ(controller->state().status, ImVoicePlaybackStatus::paused);
    EXPECT_EQ(controller->state().position, 1200ms);
    runTask(controller->toggle("m1", content));
    EXPECT_EQ(controller->state().status, ImVoicePlaybackStatus::playing);
    // One stop and one load for three toggles: pausing and resuming reuse the loaded source.
    EXPECT_EQ(player->calls, (QStringList{"stop", "load:file", "play", "pause", "play"}));

    // Another message starts over, from loading.
    runTask(controller->toggle("m2", voice(std::nullopt, "https://cdn.example.test/2.m4a")));
    EXPECT_EQ(controller->state().messageKey, QStringLiteral("m2"));
    // The last state published is playing, so the one before it must be the loading state of m2,
    // with position and duration back at 0.
    EXPECT_EQ(published.at(published.size() - 2),
              (ImVoicePlaybackState{"m2", ImVoicePlaybackStatus::loading, 0ms, 0ms}));
}

// The checks follow straight after add(), with no draining, so the controller has to take over
// player events at once.
TEST_F(ImVoicePlaybackTest, PlayerEventsMoveTheStateUntilTheEnd)
{
    runTask(controller->toggle("m1", voice("/data/v.m4a", std::nullopt)));
    player->positionEvents.add(700ms);
    EXPECT_EQ(controller->state().position, 700ms);
    // The failure keeps the message, the 700 ms and the duration; just the status changes.
    player->errorEvents.add(ImVoicePlayerException("network", "lost"));
    EXPECT_EQ(controller->state(),
              (ImVoicePlaybackState{"m1", ImVoicePlaybackStatus::failed, 700ms, 3000ms}));
    // Completion resets the state even after a failure.
    player->stateEvents.add({false, ImVoiceAudioPlayer::Processing::completed, std::nullopt});
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::idle());
    // Without a message, only completion counts.
    player->positionEvents.add(900ms);
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::idle());
}

TEST_F(ImVoicePlaybackTest, StopAndDisposeEndPlayback)
{
    runTask(controller->toggle("m1", voice("/data/v.m4a", std::nullopt)));
    runTask(controller->stop());
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::idle());

    controller->dispose();
    // Counted after dispose(), so a state published by the disposal itself does not matter; from
    // here on neither a player event nor a toggle may add one.
    const qsizetype seen = published.size();
    player->positionEvents.add(100ms);
    runTask(controller->toggle("m1", voice("/data/v.m4a", std::nullopt)));
    EXPECT_EQ(published.size(), seen);
    // A toggle that still reached the player would have left a stop or a load behind the dispose.
    EXPECT_EQ(player->calls.last(), QStringLiteral("dispose"));
}

// The session's error reaches the caller as a PlatformException and is not wrapped as a failed
// source; play is not reached.
TEST_F(ImVoicePlaybackTest, AnAudioSessionThatFailsFailsThePlayback)
{
    session->fail = true;
    EXPECT_THROW(runTask(controller->toggle("m1", voice("/data/v.m4a", std::nullopt))),
                 PlatformException);
    EXPECT_EQ(controller->state(), ImVoicePlaybackState::failed());
    EXPECT_FALSE(player->calls.contains("play"));
}

QCoro::Task<> noteInterruption(int *count)
{
    ++*count;
    co_return;
}

// The audio is held from loading until the voice message stops sounding,
// however that happens; pausing and switching messages keep the one lease.
TEST_F(ImVoicePlaybackTest, TheAudioIsHeldWhileAVoiceMessageLoadsPlaysOrIsPaused)
{
    // A fresh player, guard and controller for each way of ending, so a disposed controller or a
    // leftover lease cannot affect the next case.
    struct World
    {
        std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
        std::shared_ptr<ImMessageSoundAudioGuard> audio =
            std::make_shared<ImMessageSoundAudioGuard>();
        // The lambda copies the shared pointer instead of capturing this, so it does not depend on
        // the World staying in place.
        std::shared_ptr<ImVoicePlaybackController> controller = ImVoicePlaybackController::create(
            [p = player] { return p; }, std::make_shared<FakeSession>(), audio);
    };
    struct Case
    {
        const char *how;
        std::function<void(World &)> end;
    };
    const Case cases[] = {
        {"stopped", [](World &w) { runTask(w.controller->stop()); }},
        {"played to the end",
         [](World &w) {
             w.player->stateEvents.add(
                 {false, ImVoiceAudioPlayer::Processing::completed, std::nullopt});
         }},
        {"failed while playing",
         [](World &w) { w.player->errorEvents.add(ImVoicePlayerException("network", "lost")); }},
        {"disposed", [](World &w) { w.controller->dispose(); }},
    };
    const ImVoiceContent content = voice("/data/v.m4a", std::nullopt);
    for (const Case &c : cases) {
        World w;
        int interruptions = 0;
        // Registered before the first toggle, because that is when the audio is taken and the
        // interruption runs.
        w.audio->addInterruption([&interruptions] { return noteInterruption(&interruptions); });
        runTask(w.controller->toggle("m1", content));
        EXPECT_EQ(w.audio->activeLeases(), 1) << c.how;
        EXPECT_EQ(interruptions, 1) << c.how << ": whoever sounds is told";
        runTask(w.controller->toggle("m1", content)); // paused
        EXPECT_EQ(w.audio->activeLeases(), 1) << c.how;
        runTask(w.controller->toggle("m1", content)); // resumed
        // Loading m2 while m1 is still playing must neither add a second lease nor interrupt the
        // others again.
        runTask(w.controller->toggle("m2", voice("/data/2.m4a", std::nullopt)));
        EXPECT_EQ(w.audio->activeLeases(), 1) << c.how;
        EXPECT_EQ(interruptions, 1) << c.how;
        c.end(w);
        EXPECT_EQ(w.audio->activeLeases(), 0) << c.how;
    }

    // Every source failing, or a voice message without one, leaves it free.
    player->failing.insert("file", "format");
    // Uses the fixture's own controller and guard. The content has a file source and no URL, so
    // failing the file scheme leaves nothing to try.
    EXPECT_THROW(runTask(controller->toggle("m1", content)), ImVoicePlaybackException);
    EXPECT_THROW(runTask(controller->toggle("m1", voice(std::nullopt, std::nullopt))),
                 ImVoiceUnavailableError);
    EXPECT_EQ(audio->activeLeases(), 0);
}

TEST(QtVoiceAudioPlayerTest, WithoutAnAudioDeviceNothingPlays)
{
    // The error expected below needs a machine without an output, so others skip the test.
    if (hasAudioOutputDevice())
        GTEST_SKIP() << "this machine has an audio output";
    const auto player = std::make_shared<QtVoiceAudioPlayer>();
    try {
        runTask(player->setSource(QUrl::fromLocalFile("/data/v.m4a")));
        ADD_FAILURE() << "loaded";
    } catch (const ImVoicePlayerException &e) {
        // The failure comes from setSource() already, without a call to play().
        EXPECT_EQ(e.code(), QStringLiteral("no_audio_output"));
    }
    EXPECT_FALSE(player->isPlaying());
    player->dispose();
}

} // namespace
