#pragma once

#include "framework/logging/logger.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// Runs detached work. Every exception it ends with is caught and logged under
// tag "orvat.async" with `label` and exceptionLogText() (never the exception's
// text), so none can end the process.
void spawn(QCoro::Task<> work, const QString &label, const Logger &logger = {});

} // namespace orvat
