#pragma once

#include <functional>

namespace orvat::bench {

// How long the UI thread's event loop went without turning while some work
// ran, in milliseconds. A 1 ms ticker on the UI thread measures the gaps; a
// second 1 ms ticker on an idle thread of its own runs beside it, and where
// the idle one fell silent too (the machine was busy elsewhere, the process
// was descheduled) that time is machine noise, not a stall of ours.
struct StallFigures
{
    double longestGapMs = 0;     // the UI ticker's longest gap, as measured
    double idleLongestGapMs = 0; // the idle ticker's longest gap: the noise floor
    double longestStallMs = 0;   // the UI ticker's longest gap less its overlap
                                 // with the idle ticker's silences
};

// Runs `work` on the calling (UI) thread, which must turn its own event loop.
StallFigures measureStall(const std::function<void()> &work);

} // namespace orvat::bench
