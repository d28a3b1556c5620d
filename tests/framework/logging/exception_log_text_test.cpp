/*
 * Checks that the log text of an exception names its type, or uses the exception's own logText,
 * and leaves out what(), which may hold tokens, paths or names.
 */
#include "framework/logging/exception_log_text.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;

namespace {
struct PathError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct StatusError : std::runtime_error, LoggableException
{
    StatusError()
        : std::runtime_error("GET /shares/Tk9xYz: 用户不存在")
    {}
    QString logText() const override { return QStringLiteral("StatusError status=404"); }
};

// Throwing by value and catching gives an exception_ptr that keeps the type E, be it an exception
// class or an int.
template <typename E> std::exception_ptr thrown(E error)
{
    try {
        throw error;
    } catch (...) {
        return std::current_exception();
    }
}
} // namespace

TEST(ExceptionLogText, NamesTheFailureNeverQuotesIt)
{
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        QString text;
    };
    // A null exception_ptr has no type to name, hence "unknown".
    const Case cases[] = {
        {"standard", thrown(std::runtime_error("token=Tk9xYz")),
         QStringLiteral("std::runtime_error")},
        {"our own", thrown(PathError("/home/u/私人.txt")),
         QStringLiteral("(anonymous namespace)::PathError")},
        {"loggable", thrown(StatusError()), QStringLiteral("StatusError status=404")},
        {"not an exception", thrown(42), QStringLiteral("int")},
        {"none", nullptr, QStringLiteral("unknown")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exceptionLogText(c.error), c.text) << c.name;
    // Passed directly instead of through an exception_ptr, the exception gives the same text.
    EXPECT_EQ(exceptionLogText(StatusError()), QStringLiteral("StatusError status=404"));
}
