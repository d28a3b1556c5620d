/*
 * Describes a failure by its own logText() or, failing that, by its demangled type name. The
 * exception_ptr overload rethrows and defers to the reference overload; a thrown object outside
 * std::exception gives "unknown".
 */
#include "loggable_error.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace orvat {

namespace {
QString typeName(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}
} // namespace

QString errorLogText(const std::exception &error)
{
    // LoggableError is unrelated to std::exception, so only a run-time cross-cast can find it.
    if (const auto *loggable = dynamic_cast<const LoggableError *>(&error))
        return loggable->logText();
    return typeName(typeid(error));
}

QString errorLogText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("none");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorLogText(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace orvat
