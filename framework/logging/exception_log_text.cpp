/*
 * Turns a caught exception into log text: its own logText() when it implements LoggableException,
 * otherwise its demangled type name. The exception_ptr overload rethrows to recover the object and
 * leaves std::exception types to the reference overload.
 */
#include "exception_log_text.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace orvat {

namespace {
QString typeName(const std::type_info *type)
{
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // The buffer comes from malloc, so it must be released with free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type->name());
}
} // namespace

QString exceptionLogText(const std::exception &error)
{
    if (const auto *loggable = dynamic_cast<const LoggableException *>(&error))
        return loggable->logText();
    return typeName(&typeid(error));
}

QString exceptionLogText(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionLogText(e);
    } catch (const LoggableException &e) {
        // Reached only by a LoggableException that does not also derive from std::exception.
        return e.logText();
    } catch (...) {
        // A thrown int, for instance, logs as "int".
        return typeName(abi::__cxa_current_exception_type());
    }
}

} // namespace orvat
