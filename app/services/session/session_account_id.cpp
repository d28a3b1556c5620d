/*
 * Parses the session's user id with outer blanks trimmed and falls back to the access token's
 * subject: " 42 " gives 42, while "u42" leads to the token.
 */
#include "session_account_id.h"

#include "app/session/access_token_subject.h"

namespace orvat {

namespace {

std::optional<qint64> integerText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> endingAccountId(const SessionState &session)
{
    if (session.userId)
        if (const auto id = integerText(*session.userId))
            return id;
    return accessTokenSubject(session.accessToken);
}

} // namespace orvat
