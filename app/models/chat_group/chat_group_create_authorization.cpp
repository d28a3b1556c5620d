/*
 * Decodes the service's answer to a group creation and tells the client what it may do next. The
 * predicates work only on the decoded fields and the time passed in, so the same record can change
 * its answer as the authorisation expires. Creating through the SDK needs both a complete
 * authorisation and one that has not expired.
 */
#include "chat_group_create_authorization.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupCreateAuthorization ChatGroupCreateAuthorization::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupCreateAuthorization a;
    a.id = integer(at(object, "id"));
    // The detail is decoded from this same object, not from a nested one, and "name" is the sign
    // that the answer carries it.
    if (object.is_object() && object.contains("name"))
        a.group = ChatGroupDetail::fromJson(object);
    a.creationStatus = optionalText(at(object, "creation_status")).value_or(QString());
    a.providerGroupId = optionalText(at(object, "provider_group_id")).value_or(QString());
    a.providerGroupType = optionalText(at(object, "provider_group_type")).value_or(QString());
    a.providerGroupName = optionalText(at(object, "provider_group_name")).value_or(QString());
    if (const Json *ids = at(object, "initial_member_im_user_ids"); ids && ids->is_array()) {
        for (const Json &id : *ids) {
            const QString trimmed = jsonValueText(id).trimmed();
            // Trimming comes before the duplicate test, so the texts " 7 ", "7" and "" leave the
            // single id "7".
            if (!trimmed.isEmpty() && !a.initialMemberImUserIds.contains(trimmed))
                a.initialMemberImUserIds.append(trimmed);
        }
    }
    a.creationGrant = optionalText(at(object, "creation_grant")).value_or(QString());
    a.codeDelivery = optionalText(at(object, "code_delivery")).value_or(QString());
    // Stored in UTC to match the nowUtc that the expiry check receives.
    if (const auto expires = timestamp(at(object, "creation_expires_at")))
        a.creationExpiresAt = expires->toUTC();
    return a;
}

bool ChatGroupCreateAuthorization::isAccountProvisioning() const
{
    return creationStatus == QStringLiteral("account_provisioning");
}

bool ChatGroupCreateAuthorization::isClientCreateInProgress() const
{
    return creationStatus == QStringLiteral("client_create_in_progress");
}

bool ChatGroupCreateAuthorization::isClientCreateCompleted() const
{
    return creationStatus == QStringLiteral("client_create_completed");
}

// The status alone is not enough: a blank grant or provider field, even one of spaces only, makes
// this false.
bool ChatGroupCreateAuthorization::isClientCreateAuthorized() const
{
    return id > 0 && creationStatus == QStringLiteral("client_create_authorized") &&
           !providerGroupId.trimmed().isEmpty() && !providerGroupType.trimmed().isEmpty() &&
           !providerGroupName.trimmed().isEmpty() && !creationGrant.trimmed().isEmpty();
}

bool ChatGroupCreateAuthorization::isCreationAuthorizationExpired(const QDateTime &nowUtc) const
{
    // Without an expiry the authorisation does not expire. The comparison is strict, so one
    // expiring at 12:00:00 still holds at exactly 12:00:00.
    return creationExpiresAt && *creationExpiresAt < nowUtc;
}

bool ChatGroupCreateAuthorization::canCreateWithSdk(const QDateTime &nowUtc) const
{
    return isClientCreateAuthorized() && !isCreationAuthorizationExpired(nowUtc);
}

bool ChatGroupCreateAuthorization::needsAuthorizationRecovery(const QDateTime &nowUtc) const
{
    // Without a positive id there is no creation to recover, so neither the delivery state nor the
    // expiry is looked at.
    if (id <= 0)
        return false;
    // A code that cannot be delivered again asks for recovery even before the expiry, unless the
    // client has already completed the creation.
    if (codeDelivery == QStringLiteral("not_recoverable") && !isClientCreateCompleted())
        return true;
    return isCreationAuthorizationExpired(nowUtc);
}

} // namespace orvat
