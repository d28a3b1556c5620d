/*
 * Declares the network-backed version of the group message context interface: reading and changing
 * a group's pinned messages, and resolving IM user ids to profiles. The pin calls, reads and
 * writes alike, answer with a whole GroupMessagePinState, so a caller can replace the state it
 * holds instead of patching it. Each write also takes the pin version the caller expects and a
 * key.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "group_message_context_repository.h"

namespace orvat {

// "/chat-groups/{id}/message-pins" and POST "/im/user-profiles/resolve".
class NetworkGroupMessageContextRepository final : public GroupMessageContextRepository
{
public:
    explicit NetworkGroupMessageContextRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<GroupMessagePinState> fetchPin(qint64 groupId) override;
    QCoro::Task<GroupMessagePinState> pinMessage(qint64 groupId, qint64 expectedPinVersion,
                                                 QString key,
                                                 GroupMessagePinTarget target) override;
    QCoro::Task<GroupMessagePinState> unpinMessage(qint64 groupId, qint64 expectedPinVersion,
                                                   QString key, QString pinId) override;
    QCoro::Task<GroupMessagePinState> unpinAll(qint64 groupId, qint64 expectedPinVersion,
                                               QString key) override;
    // The group is named twice, by its numeric chat group id and by its textual IM id; the two are
    // not interchangeable.
    QCoro::Task<GroupMessageProfilesResolution>
    resolveUserProfiles(qint64 chatGroupId, QString imGroupId, QStringList imUserIds) override;

    // The ids as they are sent: trimmed, without blanks and repeats, in the
    // order first seen.
    static QStringList cleanImUserIds(const QStringList &imUserIds);

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
