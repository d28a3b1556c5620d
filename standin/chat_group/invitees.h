#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class World;

// One invited account in the request form of group creation and invitations.
struct Invitee
{
    qint64 userId = 0;
    QString sourceType; // "friend" or "managed_group"
    std::optional<qint64> sourceChatGroupId;
};

// Reads the list under `key`: `min` to `max` objects of `user_id` (a positive
// integer), `source_type` and, only for "managed_group", a positive
// `source_chat_group_id`. Refuses (400 40001) anything else, a user listed
// twice and the caller itself.
QList<Invitee> readInvitees(const Json &body, const char *key, qsizetype min, qsizetype max,
                            qint64 callerId);

// Refuses an invitee the caller may not bring in: an account that does not
// exist or may not use the service (404), one that is not the caller's
// friend (403), or one picked from a group the caller does not manage or the
// invitee is not in (403); ordinary members may pick friends only (403).
void requireInvitable(const World &world, qint64 callerId, const Invitee &invitee,
                      bool mayPickFromManagedGroups);

} // namespace orvat::standin
