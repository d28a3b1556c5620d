#pragma once

#include "chat_group_invitee.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// How a group created by its owner admits later members; stored by name.
enum class ChatGroupJoinPolicy { approval, open };
// "open" gives open; anything else (null too) approval.
ChatGroupJoinPolicy chatGroupJoinPolicyFromWire(const Json &value);

// What one change of the creation's selection came to.
enum class ChatGroupSelectionResult { changed, unavailable, invalidInvitee, locked, limitReached };

// The account's group creation in progress, stored so that a restart resumes
// it where it stood: the choices, the Idempotency-Key of the creation request
// with the body it was made for, the REST group once the service made it and
// whether the IM group may already have been asked for.
struct ChatGroupCreationDraft
{
    static constexpr qint64 kLifetimeMs = 24LL * 60 * 60 * 1000;

    qint64 ownerUserId = 0;
    QList<ChatGroupInvitee> selectedInvitees; // normalised, first seen first
    QString name;
    QString description;
    ChatGroupJoinPolicy joinPolicy = ChatGroupJoinPolicy::open;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    QDateTime updatedAt; // UTC
    std::optional<QString> idempotencyKey;
    std::optional<QString> idempotencyPayloadSignature;
    std::optional<qint64> createdGroupId;
    // Whether the IM creation may have been invoked; kept only with a group.
    std::optional<bool> clientCreateSdkInvoked;

    static ChatGroupCreationDraft empty(qint64 ownerUserId, const QDateTime &nowUtc);
    // A stored draft, read leniently. A draft with a group and no readable
    // flag counts as possibly invoked; a missing or unreadable time as the
    // epoch, so such a draft has expired. Throws FormatException "draft must
    // be object" for anything but an object.
    static ChatGroupCreationDraft fromJson(const Json &value);
    OrderedJson toJson() const;

    QList<qint64> selectedUserIds() const;
    // The creation request's body for this draft: the same avatar and the same
    // invitees in any order give the same text.
    QString payloadSignature() const;
    bool isExpiredAt(const QDateTime &nowUtc) const;
    // The IM creation may have been invoked: with a group, unless the draft
    // says for certain that it was not.
    bool mayHaveInvokedImCreation() const;

    friend bool operator==(const ChatGroupCreationDraft &,
                           const ChatGroupCreationDraft &) = default;
};

// The fields a change sets; `updatedAt` always becomes `nowUtc` and the
// invitees are normalised again.
struct ChatGroupCreationDraftChange
{
    std::optional<QList<ChatGroupInvitee>> selectedInvitees;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    std::optional<QString> idempotencyKey;
    std::optional<QString> idempotencyPayloadSignature;
    std::optional<qint64> createdGroupId;
    std::optional<bool> clientCreateSdkInvoked;
    bool clearAvatar = false;
    bool clearIdempotency = false;
    bool clearCreatedGroup = false;
};
ChatGroupCreationDraft changedDraft(const ChatGroupCreationDraft &draft,
                                    const ChatGroupCreationDraftChange &change,
                                    const QDateTime &nowUtc);

} // namespace orvat
