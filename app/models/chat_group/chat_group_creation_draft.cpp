/*
 * Keeps a group creation in progress as a plain value that can be stored, read back and changed.
 * toJson and fromJson are the two ends of the storage path, with fromJson falling back to defaults
 * for fields it can't use. changedDraft never edits in place: it returns a copy with a new time,
 * and isExpiredAt measures the draft's life from that time. payloadSignature turns the choices
 * into text that can be stored beside the idempotency key and compared later. Invitees are
 * normalised on reading, on change and for the signature, so these paths agree on which picks
 * count.
 */
#include "chat_group_creation_draft.h"

#include "app/core/errors/format_exception.h"
#include "chat_group_json_readers.h"
#include "framework/time/iso_date_time.h"

#include <QSet>

namespace orvat {

namespace {

// Optional text: missing, mistyped and blank values come back as nothing, so callers need to test
// only one kind of absence. The text returned is trimmed.
std::optional<QString> trimmedText(const Json &object, const char *key)
{
    const Json *value = groupjson::at(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = toQString(value->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Unlike trimmedText, this keeps the text exactly as stored, surrounding spaces included, and
// gives an empty string when there is none. It suits text the user is still editing.
QString plainText(const Json &object, const char *key)
{
    const Json *value = groupjson::at(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : QString();
}

std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The match is exact, so "Open" or " open" gives approval, the stricter choice.
ChatGroupJoinPolicy chatGroupJoinPolicyFromWire(const Json &value)
{
    return value.is_string() && value.get<std::string>() == "open" ? ChatGroupJoinPolicy::open
                                                                   : ChatGroupJoinPolicy::approval;
}

// The time is converted to UTC here because toJson writes it as UTC and a stored draft is read
// back that way.
ChatGroupCreationDraft ChatGroupCreationDraft::empty(qint64 ownerUserId, const QDateTime &nowUtc)
{
    ChatGroupCreationDraft draft;
    draft.ownerUserId = ownerUserId;
    draft.updatedAt = nowUtc.toUTC();
    return draft;
}

ChatGroupCreationDraft ChatGroupCreationDraft::fromJson(const Json &value)
{
    if (!value.is_object())
        throw FormatException(QStringLiteral("draft must be object"));
    ChatGroupCreationDraft draft;
    draft.ownerUserId = groupjson::integer(groupjson::at(value, "owner_user_id"));
    const Json *invitees = groupjson::at(value, "selected_invitees");
    const Json *userIds = groupjson::at(value, "selected_user_ids");
    QList<ChatGroupInvitee> selected;
    // An array of full invitees wins even if it is empty or none of its entries can be read. The
    // bare ids are used only when that array is absent or mistyped; they carry no source, so each
    // one is taken as a friend.
    if (invitees && invitees->is_array()) {
        for (const Json &entry : *invitees) {
            if (auto invitee = ChatGroupInvitee::tryParse(entry))
                selected.append(*invitee);
        }
    } else if (userIds && userIds->is_array()) {
        QSet<qint64> seen;
        for (const Json &entry : *userIds) {
            const qint64 id = groupjson::integer(&entry);
            if (id > 0 && !seen.contains(id)) {
                seen.insert(id);
                selected.append(ChatGroupInvitee::fromFriend(id));
            }
        }
    }
    // Entries of the full list may repeat a user; normalising keeps the first of each, which the
    // field promises.
    draft.selectedInvitees = normalizeChatGroupInvitees(selected);
    draft.name = plainText(value, "name");
    draft.description = plainText(value, "description");
    const Json *policy = groupjson::at(value, "join_policy");
    // A stored draft without a policy reads as approval, although a new draft starts as open.
    draft.joinPolicy =
        policy ? chatGroupJoinPolicyFromWire(*policy) : ChatGroupJoinPolicy::approval;
    draft.avatarAssetId = trimmedText(value, "avatar_asset_id");
    draft.avatarUrl = trimmedText(value, "avatar_url");
    draft.idempotencyKey = trimmedText(value, "idempotency_key");
    draft.idempotencyPayloadSignature = trimmedText(value, "idempotency_payload_signature");
    const Json *updated = groupjson::at(value, "updated_at");
    std::optional<QDateTime> updatedAt;
    // A time stored without a zone is taken as UTC, so the expiry doesn't depend on the machine's
    // time zone.
    if (updated && updated->is_string())
        updatedAt = IsoDateTime::parse(toQString(updated->get<std::string>()), ZonelessTime::Utc);
    draft.updatedAt = updatedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    const qint64 groupId = groupjson::integer(groupjson::at(value, "created_group_id"));
    // The flag is read only along with a positive group id. With an id of 0 or less both fields
    // stay unset, and mayHaveInvokedImCreation gives false.
    if (groupId > 0) {
        draft.createdGroupId = groupId;
        const Json *invoked = groupjson::at(value, "client_create_sdk_invoked");
        // Unknown means possibly invoked: never a second IM creation on a guess.
        draft.clientCreateSdkInvoked =
            invoked && invoked->is_boolean() ? invoked->get<bool>() : true;
    }
    return draft;
}

OrderedJson ChatGroupCreationDraft::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["owner_user_id"] = ownerUserId;
    // Both forms of the selection are written: the full entries, which fromJson prefers, and the
    // bare ids, which lose the source group.
    OrderedJson invitees = OrderedJson::array();
    OrderedJson ids = OrderedJson::array();
    for (const ChatGroupInvitee &invitee : selectedInvitees) {
        invitees.push_back(invitee.toRequestJson());
        ids.push_back(invitee.userId);
    }
    json["selected_invitees"] = std::move(invitees);
    json["selected_user_ids"] = std::move(ids);
    json["name"] = toStdString(name);
    json["description"] = toStdString(description);
    json["join_policy"] = joinPolicy == ChatGroupJoinPolicy::open ? "open" : "approval";
    // Optional fields that are unset leave their key out instead of writing null.
    if (avatarAssetId)
        json["avatar_asset_id"] = toStdString(*avatarAssetId);
    if (avatarUrl)
        json["avatar_url"] = toStdString(*avatarUrl);
    json["updated_at"] = toStdString(IsoDateTime::formatUtc(updatedAt));
    if (idempotencyKey)
        json["idempotency_key"] = toStdString(*idempotencyKey);
    if (idempotencyPayloadSignature)
        json["idempotency_payload_signature"] = toStdString(*idempotencyPayloadSignature);
    if (createdGroupId) {
        json["created_group_id"] = *createdGroupId;
        // An unset flag is written as true, the same cautious reading that fromJson and
        // mayHaveInvokedImCreation use.
        json["client_create_sdk_invoked"] = clientCreateSdkInvoked.value_or(true);
    }
    return json;
}

QList<qint64> ChatGroupCreationDraft::selectedUserIds() const
{
    QList<qint64> ids;
    for (const ChatGroupInvitee &invitee : selectedInvitees)
        ids.append(invitee.userId);
    return ids;
}

// Only the avatar id and the invitees enter the text. Name, description and join policy don't, so
// changing those leaves the signature as it was. Sorting by user id removes the picking order:
// friends 9 and 4 give the same text as 4 and 9. A blank avatar id counts as none.
QString ChatGroupCreationDraft::payloadSignature() const
{
    // The creation request's own body, built the same way.
    OrderedJson body = OrderedJson::object();
    if (const auto avatar = nonBlank(avatarAssetId))
        body["avatar_asset_id"] = toStdString(*avatar);
    OrderedJson list = OrderedJson::array();
    for (const ChatGroupInvitee &invitee :
         normalizeChatGroupInvitees(selectedInvitees, InviteeOrder::ByUserId))
        list.push_back(invitee.toRequestJson());
    body["initial_invitees"] = std::move(list);
    return QString::fromUtf8(toJsonBytes(body));
}

bool ChatGroupCreationDraft::isExpiredAt(const QDateTime &nowUtc) const
{
    // The bound is strict: a draft last changed exactly 24 hours ago is still valid and expires
    // one millisecond later. A time in the future gives a negative span and so isn't expired.
    return updatedAt.msecsTo(nowUtc) > kLifetimeMs;
}

bool ChatGroupCreationDraft::mayHaveInvokedImCreation() const
{
    return createdGroupId && clientCreateSdkInvoked.value_or(true);
}

// Unset fields of the change keep the draft's values, and owner, name, description and join policy
// are carried over untouched. A clear flag beats a value given for the same group of fields: with
// clearAvatar set, a new avatarAssetId in the same change is ignored.
ChatGroupCreationDraft changedDraft(const ChatGroupCreationDraft &draft,
                                    const ChatGroupCreationDraftChange &change,
                                    const QDateTime &nowUtc)
{
    ChatGroupCreationDraft next = draft;
    if (change.selectedInvitees)
        next.selectedInvitees = *change.selectedInvitees;
    // This runs even when the change brings no invitees, so a draft whose list was filled directly
    // is put in order too.
    next.selectedInvitees = normalizeChatGroupInvitees(next.selectedInvitees);
    if (change.clearAvatar) {
        next.avatarAssetId.reset();
        next.avatarUrl.reset();
    } else {
        if (change.avatarAssetId)
            next.avatarAssetId = change.avatarAssetId;
        if (change.avatarUrl)
            next.avatarUrl = change.avatarUrl;
    }
    // The key and the signature it was made for are cleared together, since one says nothing
    // without the other. When setting, each is taken on its own, so a caller replacing the key
    // must pass its signature too.
    if (change.clearIdempotency) {
        next.idempotencyKey.reset();
        next.idempotencyPayloadSignature.reset();
    } else {
        if (change.idempotencyKey)
            next.idempotencyKey = change.idempotencyKey;
        if (change.idempotencyPayloadSignature)
            next.idempotencyPayloadSignature = change.idempotencyPayloadSignature;
    }
    // The flag has a meaning only for a particular group, so it goes when the group goes.
    if (change.clearCreatedGroup) {
        next.createdGroupId.reset();
        next.clientCreateSdkInvoked.reset();
    } else {
        if (change.createdGroupId)
            next.createdGroupId = change.createdGroupId;
        if (change.clientCreateSdkInvoked)
            next.clientCreateSdkInvoked = change.clientCreateSdkInvoked;
    }
    next.updatedAt = nowUtc.toUTC();
    return next;
}

} // namespace orvat
