/*
 * Reads the record version a writer claims to have seen and refuses the write when it is not the
 * current one.
 */
#include "if_match.h"

#include "social/social_errors.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
std::optional<qint64> versionIn(const Request &request, const QRegularExpression &form)
{
    const auto header = request.header("if-match");
    if (!header)
        return std::nullopt;
    // "12" in quotes gives 12; W/"12" and "012" match neither form and give none.
    const auto match = form.match(QString::fromLatin1(header->trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}
} // namespace

std::optional<qint64> ifMatchVersion(const Request &request)
{
    // At most 18 digits, which fit a qint64, so the conversion cannot overflow.
    static const QRegularExpression quoted(QStringLiteral("^\"(0|[1-9][0-9]{0,17})\"$"));
    return versionIn(request, quoted);
}

std::optional<qint64> bareIfMatchVersion(const Request &request)
{
    static const QRegularExpression bare(QStringLiteral("^(0|[1-9][0-9]{0,17})$"));
    return versionIn(request, bare);
}

void requireIfMatch(const Request &request, qint64 currentVersion, const QString &conflictMessage)
{
    // An empty optional differs from every number, so a missing or malformed header is refused
    // here too.
    if (ifMatchVersion(request) != currentVersion)
        throw versionConflict(conflictMessage);
}

} // namespace orvat::standin
