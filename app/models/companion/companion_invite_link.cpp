#include "companion_invite_link.h"

#include "app/config/service_origins.h"

#include <QUrl>

namespace orvat {

std::optional<QString> companionInviteLinkFor(const QString &code, const QString &invitationPageUrl)
{
    QUrl page(invitationPageUrl.trimmed(), QUrl::StrictMode);
    if (!page.isValid() || !ServiceOrigins::isAcceptedOrigin(page))
        return std::nullopt;
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Every character but the unreserved ones encoded, so "+", "&" and "#" in
    // a code reach the page as themselves.
    page.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed)),
                  QUrl::StrictMode);
    return page.toString(QUrl::FullyEncoded);
}

std::optional<QString> companionInviteLink(const QString &code)
{
    return companionInviteLinkFor(code, ServiceOrigins::invitationPageUrl());
}

} // namespace orvat
