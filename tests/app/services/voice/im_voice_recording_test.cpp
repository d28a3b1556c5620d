/*
 * Checks that the voice recorder this client creates reports itself unavailable, and that
 * cancelling it and disposing it twice complete without an error.
 */
#include "app/services/voice/im_voice_recorder.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(ImVoiceRecorderTest, ThisClientsRecorderIsUnavailableAndHasNothingToRelease)
{
    const std::shared_ptr<ImVoiceRecorder> recorder = createImVoiceRecorder();
    EXPECT_FALSE(recorder->isAvailable());
    EXPECT_NO_THROW(runTask(recorder->cancel()));
    EXPECT_NO_THROW(runTask(recorder->dispose()));
    EXPECT_NO_THROW(runTask(recorder->dispose()));
}

} // namespace
