/*
 * Checks and normalises the fields of a group creation request without changing the request
 * itself.
 */
#include "im_group_creation.h"

namespace orvat {

bool ImGroupCreationRequest::isUsable() const
{
    return !providerGroupId.trimmed().isEmpty() && !groupType.trimmed().isEmpty() &&
           !groupName.trimmed().isEmpty() && !creationId.trimmed().isEmpty();
}

QStringList ImGroupCreationRequest::normalizedInitialMemberImUserIds() const
{
    QStringList out;
    for (const QString &id : initialMemberImUserIds) {
        const QString trimmed = id.trimmed();
        // Compared after trimming, so "a", " a " and "" give just "a". The search is linear in the
        // ids already kept.
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out.append(trimmed);
    }
    return out;
}

QString ImGroupCreationRequest::callbackIntroduction() const
{
    return QStringLiteral("orvat:cg:") + creationId.trimmed();
}

} // namespace orvat
