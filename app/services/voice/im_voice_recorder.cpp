/*
 * Supplies the one recorder there is, whose cancel and dispose are coroutines that finish at once.
 */
#include "im_voice_recorder.h"

namespace orvat {

QCoro::Task<> UnavailableImVoiceRecorder::cancel()
{
    co_return;
}

QCoro::Task<> UnavailableImVoiceRecorder::dispose()
{
    co_return;
}

std::shared_ptr<ImVoiceRecorder> createImVoiceRecorder()
{
    return std::make_shared<UnavailableImVoiceRecorder>();
}

} // namespace orvat
