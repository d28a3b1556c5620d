#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace orvat {

// The signed-in session as the app holds it in memory. `generation` rises by
// one whenever the signed-in identity changes or the session is cleared.
struct SessionState
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> nextStep; // "complete_profile" or "entry_home"
    std::optional<QString> userId;   // as the server sent it, untrimmed
    qint64 generation = 0;

    // Both tokens present and non-empty; nothing else counts.
    bool isAuthenticated() const
    {
        return accessToken && !accessToken->isEmpty() && refreshToken && !refreshToken->isEmpty();
    }

    friend bool operator==(const SessionState &, const SessionState &) = default;
};

// What per-account state is scoped by: the generation and the trimmed user id
// (empty when absent), compared as a whole. A token rotation or a next-step
// change leaves it alone.
struct SessionIdentity
{
    qint64 generation = 0;
    QString userId;

    friend bool operator==(const SessionIdentity &, const SessionIdentity &) = default;
};

} // namespace orvat
