/*
 * Reads the version from "If-Match" and compares it with the current one, so a write based on
 * stale data is refused.
 */
#include "if_match.h"

#include "social_errors.h"

#include <QRegularExpression>

namespace orvat::standin {

qint64 ifMatchVersion(const Request &request)
{
    // Eighteen digits at most always fit in qint64. Leading zeros, as in "007", are refused.
    static const QRegularExpression quoted(QStringLiteral("^\"(0|[1-9][0-9]{0,17})\"$"));
    const auto header = request.header("if-match");
    const auto match = quoted.match(header ? QString::fromLatin1(header->trimmed()) : QString());
    if (!match.hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("请求头 If-Match 缺失或无效"));
    return match.captured(1).toLongLong();
}

void requireIfMatch(const Request &request, qint64 currentVersion, const QString &conflictMessage)
{
    if (ifMatchVersion(request) != currentVersion)
        throw versionConflict(conflictMessage);
}

} // namespace orvat::standin
