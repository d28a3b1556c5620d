#pragma once

#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/friend/friend_repository.h"
#include "framework/state/provider.h"
#include "im_message_sound_sources.h"

#include <memory>
#include <vector>

namespace orvat {

// The alert rules' sources as the signed-in account has them: the sound
// switch kept on this device and the group and friend repositories. The
// module root installs them; the quiet hours come from the notification
// settings' push holder, which the root joins in as well.

// The account's switch as shown (a change shows while it saves).
QCoro::Task<bool> loadAccountMessageSoundSwitch(Ref ref);

// The group and friend lookups of the mute rules over the REST repositories.
class RepositoryMessageSoundDirectory final : public ImMessageSoundDirectory
{
public:
    RepositoryMessageSoundDirectory(std::shared_ptr<ChatGroupRepository> groups,
                                    std::shared_ptr<FriendRepository> friends);

    QCoro::Task<QList<ImMessageSoundGroup>> fetchMyGroups(int limit,
                                                          QString providerGroupId) override;
    QCoro::Task<ImMessageSoundFriendPage> fetchFriends(std::optional<QString> cursor) override;
    QCoro::Task<bool> fetchFriendMuted(qint64 friendUserId) override;

private:
    static QCoro::Task<QList<ImMessageSoundGroup>>
    groupsOf(std::shared_ptr<ChatGroupRepository> groups, int limit, QString providerGroupId);
    static QCoro::Task<ImMessageSoundFriendPage>
    friendsOf(std::shared_ptr<FriendRepository> friends, std::optional<QString> cursor);
    static QCoro::Task<bool> mutedOf(std::shared_ptr<FriendRepository> friends,
                                     qint64 friendUserId);

    std::shared_ptr<ChatGroupRepository> m_groups;
    std::shared_ptr<FriendRepository> m_friends;
};

std::shared_ptr<ImMessageSoundDirectory> makeAccountMessageSoundDirectory(Ref &ref);

// The overrides of imMessageSoundSwitchProvider and
// imMessageSoundDirectoryProvider with the sources above.
std::vector<Override> accountMessageSoundSources();

} // namespace orvat
