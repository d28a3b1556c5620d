#include "spawn.h"

#include "framework/logging/loggable_error.h"

#include <exception>

namespace orvat {

namespace {
QCoro::Task<> guard(QCoro::Task<> work, QString label, Logger logger)
{
    try {
        co_await work;
    } catch (const std::exception &e) {
        logger.log(QStringLiteral("orvat.async"),
                   QStringLiteral("detached_failed label=%1 error=%2").arg(label, errorLogText(e)));
    } catch (...) {
        logger.log(QStringLiteral("orvat.async"),
                   QStringLiteral("detached_failed label=%1 error=unknown").arg(label));
    }
}
} // namespace

void spawn(QCoro::Task<> work, const QString &label, const Logger &logger)
{
    guard(std::move(work), label, logger);
}

} // namespace orvat
