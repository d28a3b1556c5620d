#pragma once

#include "app/session/session_state.h"

#include <QString>

namespace orvat {

// The session a piece of conversation work belongs to: the trimmed user id
// (empty when signed out) and the session generation.
struct ConversationSessionScope
{
    QString identity;
    qint64 generation = 0;

    static ConversationSessionScope of(const SessionIdentity &session)
    {
        return {session.userId.value_or(QString()).trimmed(), session.generation};
    }
    // "identity@generation", the prefix of request keys.
    QString text() const { return identity + QLatin1Char('@') + QString::number(generation); }

    friend bool operator==(const ConversationSessionScope &,
                           const ConversationSessionScope &) = default;
};

} // namespace orvat
