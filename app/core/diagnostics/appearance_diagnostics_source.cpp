/*
 * Supplies the default source: a fixed summary and a no-op clear.
 */
#include "appearance_diagnostics_source.h"

namespace orvat {

AppearanceDiagnosticsSource noAppearanceDiagnostics(Ref &)
{
    return {[] { return QStringLiteral("无近期装扮读取错误"); }, [] {}};
}

} // namespace orvat
