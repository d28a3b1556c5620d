/*
 * Checks how long the voice playback controller handed out by the provider lives. A listener keeps
 * one controller in place; once the last listener is gone it is disposed, and the next read builds
 * another.
 */
#include "app/core/platform/platform_providers.h"
#include "app/services/voice/im_voice_playback_factory.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(ImVoicePlaybackProviderTest, OneControllerWhileWatchedDisposedWhenTheLastWatcherLeaves)
{
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const ImVoiceContent unplayable; // no file, no URL

    auto watch = container.listen(imVoicePlaybackControllerProvider,
                                  [](const std::shared_ptr<ImVoicePlaybackController> &) {});
    const auto controller = container.read(imVoicePlaybackControllerProvider);
    EXPECT_EQ(controller->state().status, ImVoicePlaybackStatus::idle);
    EXPECT_THROW(runTask(controller->toggle("m1", unplayable)), ImVoiceUnavailableError);

    // Assigning an empty subscription ends the watch; the disposal follows while the events drain.
    watch = {};
    drainUntilIdle();
    // Disposed: a toggle ends at once and changes nothing.
    runTask(controller->toggle("m1", unplayable));
    EXPECT_EQ(controller->state().status, ImVoicePlaybackStatus::idle);
    // The old controller is still held here, so the new one cannot share its address by chance.
    EXPECT_NE(container.read(imVoicePlaybackControllerProvider), controller);
}

} // namespace
