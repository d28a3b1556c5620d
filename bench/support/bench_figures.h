#pragma once

// How the page benches wait and tell their figures: one line per figure,
// "ok" or "OVER" against its target.

#include <chrono>
#include <functional>
#include <vector>

namespace orvat::bench {

// Milliseconds since the first call, on the steady clock.
double nowMs();

// Runs the event loop until `done` or the limit; false on the limit.
bool runUntil(const std::function<bool()> &done,
              std::chrono::milliseconds limit = std::chrono::seconds(30));

double percentile(std::vector<double> values, double p);
double median(std::vector<double> values);

// No target (0 or less) prints the bare figure.
void report(const char *name, double value, double target, const char *unit = "ms");
// The median and the worst of repeated runs, judged by the median.
void reportSeries(const char *name, const std::vector<double> &values, double target);

} // namespace orvat::bench
