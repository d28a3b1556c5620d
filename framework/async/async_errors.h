#pragma once

#include <stdexcept>

namespace orvat {

enum class CancellationReason {
    None,
    Cancelled, // someone asked the work to stop
    TimedOut,  // a time limit ran out
};

// Thrown by awaits that were cancelled; `reason` tells a cancel from a time-out.
class CancelledException : public std::runtime_error
{
public:
    explicit CancelledException(CancellationReason reason);
    CancellationReason reason() const { return m_reason; }

private:
    CancellationReason m_reason;
};

// Thrown by withTimeout when the limit passes before the work ends.
class TimeoutException : public std::runtime_error
{
public:
    TimeoutException();
};

} // namespace orvat
