/*
 * Builds method results through static factories, each starting from a default result (status
 * Success, empty value and error) and filling only what its outcome carries.
 */
#include "method_result.h"

namespace orvat {

MethodResult MethodResult::success(QVariant value)
{
    MethodResult r;
    r.m_status = MethodStatus::Success;
    r.m_value = std::move(value);
    return r;
}

MethodResult MethodResult::error(PlatformError error)
{
    MethodResult r;
    r.m_status = MethodStatus::Error;
    r.m_error = std::move(error);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    MethodResult r;
    r.m_status = MethodStatus::NotImplemented;
    return r;
}

MethodResult MethodResult::missingPlugin(const QString &channel, const QString &method)
{
    MethodResult r;
    r.m_status = MethodStatus::MissingPlugin;
    // The error is filled although the status is MissingPlugin; "getAll" on "orvat/sqlite" gives a
    // message ending in "method getAll on channel orvat/sqlite".
    r.m_error = {QStringLiteral("missing_plugin"),
                 QStringLiteral("No implementation found for method %1 on channel %2")
                     .arg(method, channel),
                 {}};
    return r;
}

} // namespace orvat
