#pragma once

#include "app/models/chat_group/group_message_pin.h"
#include "app/models/chat_group/group_message_user_profile.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The message a pin write names.
struct GroupMessagePinTarget
{
    QString messageKind;
    std::optional<QString> previewText; // sent only when given
    QString imGroupId;
    QString imMessageId;
    qint64 messageSequence = 0;
    std::optional<qint64> messageRandom; // sent only when given
    QString senderImUserId;
    QDateTime sentAt; // sent as UTC
};

// What a group chat needs from the REST side besides its messages: the
// pinned messages and the profiles that label senders. Pin writes carry the
// caller's "Idempotency-Key" and the state's pin version in "If-Match"; each
// answers the new pin state. A stale version comes back as the service's
// business error. Every failure is the network client's ApiException;
// arguments no request could carry are refused before sending
// (ArgumentError).
class GroupMessageContextRepository
{
public:
    virtual ~GroupMessageContextRepository() = default;

    virtual QCoro::Task<GroupMessagePinState> fetchPin(qint64 groupId) = 0;
    virtual QCoro::Task<GroupMessagePinState> pinMessage(qint64 groupId, qint64 expectedPinVersion,
                                                         QString key,
                                                         GroupMessagePinTarget target) = 0;
    virtual QCoro::Task<GroupMessagePinState>
    unpinMessage(qint64 groupId, qint64 expectedPinVersion, QString key, QString pinId) = 0;
    virtual QCoro::Task<GroupMessagePinState> unpinAll(qint64 groupId, qint64 expectedPinVersion,
                                                       QString key) = 0;
    // The ids are trimmed, blanks and repeats dropped (first seen order
    // kept); with none left the answer is the empty resolution and nothing
    // is sent.
    virtual QCoro::Task<GroupMessageProfilesResolution>
    resolveUserProfiles(qint64 chatGroupId, QString imGroupId, QStringList imUserIds) = 0;
};

// One per session identity, on the network client.
std::shared_ptr<GroupMessageContextRepository> makeGroupMessageContextRepository(Ref &ref);
inline const Provider<std::shared_ptr<GroupMessageContextRepository>>
    groupMessageContextRepositoryProvider(makeGroupMessageContextRepository);

} // namespace orvat
