/*
 * Meets the capture-signal interface with empty answers: a default stream, no state, and a switch
 * that finishes without effect.
 */
#include "screen_capture_signal_source.h"

namespace orvat {

Stream<ScreenCaptureSignal> ScreenCaptureMonitor::watchSignals()
{
    return {};
}

QCoro::Task<std::optional<ScreenCaptureSignal>> ScreenCaptureMonitor::getState()
{
    co_return std::nullopt;
}

QCoro::Task<> ScreenCaptureMonitor::setMonitoringEnabled(bool)
{
    co_return;
}

} // namespace orvat
