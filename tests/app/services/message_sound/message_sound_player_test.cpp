#include "app/services/message_sound/im_message_sound_audio_guard.h"
#include "app/services/message_sound/im_message_sound_player.h"
#include "app/services/message_sound/system_alert_sound.h"
#include "app/services/voice/qt_media_backend.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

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
    EXPECT_EQ(interruptions, 2);

    const ImMessageSoundAudioLease copy = first;
    first.release();
    copy.release();
    first.release();
    EXPECT_EQ(guard.activeLeases(), 1);
    second.release();
    EXPECT_EQ(guard.activeLeases(), 0);
}

TEST(SystemAlertSoundTest, TheChimeIsAShortBundledWave)
{
    SystemAlertSound sound;
    QFile chime(SystemAlertSound::source().mid(3)); // ":/assets/..."
    ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
    const QByteArray wav = chime.readAll();
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
    const double seconds = double(wav.size() - 44) / byteRate;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 1.0);
}

TEST(SystemAlertSoundTest, WithoutAnAudioDeviceItIsSilentlyUnavailable)
{
    if (hasAudioOutputDevice())
        GTEST_SKIP() << "this machine has an audio output";
    TestEngine engine; // no message sound plug-in: the channel is never called
    PlatformImMessageSoundPlayer player(engine.messenger(),
                                        std::make_shared<ImMessageSoundAudioGuard>());
    EXPECT_NO_THROW(runTask(player.play()));
    EXPECT_EQ(player.playGeneration(), 1u);
    player.stop();
    player.dispose();
    EXPECT_NO_THROW(runTask(player.play()));
    EXPECT_EQ(player.playGeneration(), 3u) << "nothing plays once disposed";
}

TEST(SystemAlertSoundTest, PlayingWithoutADeviceMakesNoEffect)
{
    if (hasAudioOutputDevice())
        GTEST_SKIP() << "this machine has an audio output";
    SystemAlertSound sound;
    sound.play();
    EXPECT_FALSE(sound.isLoaded());
}

} // namespace
