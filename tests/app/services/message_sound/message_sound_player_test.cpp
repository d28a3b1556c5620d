/*
 * Checks how an alert sound shares the audio output with voice messages, and that the real chime
 * can be read and can be played without a device. The player tests hand one guard to both player
 * and test, so a lease taken by the test stands for a voice message. A fake alert records starts
 * and stops in place of real sound. The last tests use the real sound, and two of them run only
 * where no audio output exists.
 */
#include "app/services/message_sound/im_message_sound_player.h"
#include "app/services/message_sound/system_alert_sound.h"
#include "app/services/voice/im_message_sound_audio_guard.h"
#include "app/services/voice/qt_media_backend.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The co_return after the throw is never reached, but it makes this a coroutine, so the exception
// travels in the returned task and not out of the call itself.
QCoro::Task<> refuseToYield(int *count)
{
    ++*count;
    throw std::runtime_error("cannot yield");
    co_return;
}

TEST(ImMessageSoundAudioGuardTest, LeasesAreCountedAndReleasedOnce)
{
    ImMessageSoundAudioGuard guard;
    int interruptions = 0;
    // A party that fails to yield is ignored.
    guard.addInterruption([&interruptions] { return refuseToYield(&interruptions); });
    const ImMessageSoundAudioLease first = runTask(guard.acquire());
    const ImMessageSoundAudioLease second = runTask(guard.acquire());
    EXPECT_EQ(guard.activeLeases(), 2);
    // Every acquire runs the interruption, even while another lease is already out.
    EXPECT_EQ(interruptions, 2);

    // A copy shares its release with the original: first.release() takes the count from 2 to 1,
    // and the next two calls change nothing.
    const ImMessageSoundAudioLease copy = first;
    first.release();
    copy.release();
    first.release();
    EXPECT_EQ(guard.activeLeases(), 1);
    second.release();
    EXPECT_EQ(guard.activeLeases(), 0);
}

// An alert that sounds until it is stopped.
class FakeAlertSound final : public AlertSound
{
public:
    void play() override
    {
        ++plays;
        sounding = true;
    }
    void stop() override { sounding = false; }

    int plays = 0;
    bool sounding = false;
};

// The player is declared last because it is built from the guard and the alert above it.
class PlatformImMessageSoundPlayerTest : public ::testing::Test
{
protected:
    std::shared_ptr<ImMessageSoundAudioGuard> audio = std::make_shared<ImMessageSoundAudioGuard>();
    std::shared_ptr<FakeAlertSound> alert = std::make_shared<FakeAlertSound>();
    PlatformImMessageSoundPlayer player{audio, alert};
};

TEST_F(PlatformImMessageSoundPlayerTest, StopSilencesTheAlertAndDisposingEndsIt)
{
    runTask(player.play());
    EXPECT_TRUE(alert->sounding);
    player.stop();
    EXPECT_FALSE(alert->sounding);
    EXPECT_EQ(player.playGeneration(), 2u);

    runTask(player.play());
    player.dispose();
    EXPECT_FALSE(alert->sounding);
    // After disposal both calls still complete, but neither starts the alert nor moves the
    // generation past 4.
    runTask(player.play());
    player.stop();
    EXPECT_EQ(alert->plays, 2) << "nothing plays once disposed";
    EXPECT_EQ(player.playGeneration(), 4u);
}

TEST_F(PlatformImMessageSoundPlayerTest, TheAlertGivesWayToAVoiceMessage)
{
    runTask(player.play());
    const ImMessageSoundAudioLease voice = runTask(audio->acquire());
    EXPECT_FALSE(alert->sounding) << "stopped when the voice message takes the audio";

    // A play refused because of the lease completes normally; the alert is not even started, so
    // plays stays at 1.
    runTask(player.play());
    EXPECT_FALSE(alert->sounding);
    EXPECT_EQ(alert->plays, 1);

    voice.release();
    runTask(player.play());
    EXPECT_TRUE(alert->sounding);
}

TEST(SystemAlertSoundTest, TheChimeIsAShortBundledWave)
{
    SystemAlertSound sound;
    // Dropping the first three characters, "qrc", turns the URL into a resource path that QFile
    // can open.
    QFile chime(SystemAlertSound::source().mid(3)); // ":/assets/..."
    ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
    const QByteArray wav = chime.readAll();
    // This also guards the read at offset 28 and keeps the length below from going negative.
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
    // Taking 44 bytes as the header, 44100 remaining bytes at 88200 bytes a second would give 0.5
    // seconds.
    const double seconds = double(wav.size() - 44) / byteRate;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 1.0);
}

TEST(SystemAlertSoundTest, WithoutAnAudioDeviceItIsSilentlyUnavailable)
{
    if (hasAudioOutputDevice())
        GTEST_SKIP() << "this machine has an audio output";
    PlatformImMessageSoundPlayer player(std::make_shared<ImMessageSoundAudioGuard>(),
                                        std::make_shared<SystemAlertSound>());
    EXPECT_NO_THROW(runTask(player.play()));
    EXPECT_NO_THROW(player.stop());
    EXPECT_NO_THROW(player.dispose());
}

TEST(SystemAlertSoundTest, PlayingWithoutADeviceMakesNoEffect)
{
    if (hasAudioOutputDevice())
        GTEST_SKIP() << "this machine has an audio output";
    SystemAlertSound sound;
    sound.play();
    sound.stop();
    EXPECT_FALSE(sound.isLoaded());
}

} // namespace
