#include "spawn.h"

#include "framework/logging/exception_log_text.h"

#include <exception>

namespace orvat {

namespace {
QCoro::Task<> guard(QCoro::Task<> work, QString label, Logger logger)
{
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The type only: the texts of failures carry request paths and server messages.
        logger.log(QStringLiteral("orvat.async"),
                   QStringLiteral("detached_failed label=%1 error=%2")
                       .arg(label, exceptionLogText(failure)));
    }
}
} // namespace

void spawn(QCoro::Task<> work, const QString &label, const Logger &logger)
{
    guard(std::move(work), label, logger);
}

} // namespace orvat
