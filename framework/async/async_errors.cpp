/*
 * Sets the what() texts: a CancelledException says "timed out" for TimedOut and "cancelled" for
 * any other reason, None included.
 */
#include "async_errors.h"

namespace orvat {

CancelledException::CancelledException(CancellationReason reason)
    : std::runtime_error(reason == CancellationReason::TimedOut ? "timed out" : "cancelled")
    , m_reason(reason)
{}

TimeoutException::TimeoutException()
    : std::runtime_error("timed out")
{}

} // namespace orvat
