#pragma once

#include <QString>
#include <optional>

namespace orvat {

// The public invitation link for `code`: the page `invitationPageUrl` with its
// query replaced by `code` (trimmed, encoded as a query value). Nothing for a
// blank code, or a page address that does not parse or is not one of our own
// origins (https on 443, or the loopback stand-in of a local build).
std::optional<QString> companionInviteLinkFor(const QString &code,
                                              const QString &invitationPageUrl);

// companionInviteLinkFor the build's own invitation page ("/invite.html" on the
// public web base).
std::optional<QString> companionInviteLink(const QString &code);

} // namespace orvat
