/*
 * Builds request paths in which an identifier from outside can't add, drop or climb segments.
 * CompanionPath remembers a refusal until text() is called, while companionPathSegment() throws at
 * once; both fail through the same exception.
 */
#include "companion_path.h"

#include "app/core/errors/api_exception.h"
#include "app/models/companion/companion_json.h"

#include <QUrl>
#include <stdexcept>

namespace orvat {

namespace {
// Percent-encoding leaves dots as they are, so "." and ".." have to be caught by comparison.
bool refused(const QString &id)
{
    return id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..");
}
} // namespace

CompanionPath::CompanionPath(QString fixed)
    : m_path(std::move(fixed))
{}

CompanionPath::CompanionPath(const char *fixed)
    : m_path(QString::fromUtf8(fixed))
{}

CompanionPath &CompanionPath::id(const QString &id)
{
    // A refusal is final: later valid parts still append, but m_valid is never set back. A slash
    // is encoded too, so "a/b" becomes "/a%2Fb".
    if (refused(id))
        m_valid = false;
    else
        m_path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
    return *this;
}

CompanionPath &CompanionPath::then(const QString &fixed)
{
    m_path += fixed;
    return *this;
}

QString CompanionPath::text() const
{
    if (!m_valid)
        throwCompanionPathRefusal();
    return m_path;
}

QString companionPathSegment(const QString &id)
{
    if (refused(id))
        throwCompanionPathRefusal();
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void throwCompanionPathRefusal()
{
    ApiException::Details details;
    details.cause = std::make_exception_ptr(std::invalid_argument("refused path identifier"));
    throw ApiException(ApiExceptionType::invalidResponse, kCompanionMissingId, std::move(details));
}

} // namespace orvat
