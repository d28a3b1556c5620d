#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>

namespace orvat {

// The share token of a share link opened before the user could see it
// (signed out, or still onboarding). The router keeps it here and opens the
// link once the user is in; the share page clears it after using it.
class PendingShareLink
{
public:
    std::optional<QString> token() const { return m_token; }
    void set(const QString &token) { m_token = token; }
    // Forgets the token only when it is still `token`.
    void clear(const QString &token);

private:
    std::optional<QString> m_token;
};

// One holder for the whole run, across sign-ins.
inline const Provider<std::shared_ptr<PendingShareLink>> pendingShareLinkProvider([](Ref &) {
    return std::make_shared<PendingShareLink>();
});

} // namespace orvat
