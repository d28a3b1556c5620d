/*
 * Feeds the message sound rules from the signed-in account's data. accountMessageSoundSources()
 * returns the overrides that put the sound switch and a repository-backed directory behind their
 * providers. The directory's methods pass their repository to static coroutines, which fetch and
 * cut the answers down to the fields the rules take.
 */
#include "im_message_sound_account_sources.h"

#include "app/session/session_store.h"
#include "app/stores/messages/message_sound_preference.h"

namespace orvat {

QCoro::Task<bool> loadAccountMessageSoundSwitch(Ref ref)
{
    const AsyncValue<bool> shown = ref.watch(messageSoundPreferenceProvider);
    // A value wins over loading and error states, so a switch that holds one answers without
    // waiting.
    if (shown.hasValue())
        co_return shown.value();
    // An error is final just when no new load is running; during a retry the code below waits for
    // its result instead.
    if (shown.hasError() && !shown.isLoading())
        std::rethrow_exception(shown.error());
    // The first load: this rebuilds when it settles.
    const SharedTask<bool> loading = ref.read(messageSoundPreferenceProvider.future());
    const bool loaded = co_await loading;
    co_return loaded;
}

RepositoryMessageSoundDirectory::RepositoryMessageSoundDirectory(
    std::shared_ptr<ChatGroupRepository> groups, std::shared_ptr<FriendRepository> friends)
    : m_groups(std::move(groups))
    , m_friends(std::move(friends))
{}

QCoro::Task<QList<ImMessageSoundGroup>>
RepositoryMessageSoundDirectory::fetchMyGroups(int limit, QString providerGroupId)
{
    // The static coroutine gets its own shared_ptr, so the repository stays alive even if this
    // directory is destroyed during the fetch. The friend lookups below work the same way.
    return groupsOf(m_groups, limit, std::move(providerGroupId));
}

QCoro::Task<ImMessageSoundFriendPage>
RepositoryMessageSoundDirectory::fetchFriends(std::optional<QString> cursor)
{
    return friendsOf(m_friends, std::move(cursor));
}

QCoro::Task<bool> RepositoryMessageSoundDirectory::fetchFriendMuted(qint64 friendUserId)
{
    return mutedOf(m_friends, friendUserId);
}

QCoro::Task<QList<ImMessageSoundGroup>>
RepositoryMessageSoundDirectory::groupsOf(std::shared_ptr<ChatGroupRepository> groups, int limit,
                                          QString providerGroupId)
{
    ChatGroupMineQuery query;
    query.limit = limit;
    query.providerGroupId = providerGroupId;
    const CursorPage<ChatGroupSummary> page = co_await groups->fetchMine(query);
    QList<ImMessageSoundGroup> out;
    // A group without a provider id is kept, with an empty string in its place.
    for (const ChatGroupSummary &summary : page.items)
        out.append({summary.status, summary.membershipStatus,
                    summary.providerGroupId.value_or(QString()), summary.muteNotifications});
    co_return out;
}

QCoro::Task<ImMessageSoundFriendPage>
RepositoryMessageSoundDirectory::friendsOf(std::shared_ptr<FriendRepository> friends,
                                           std::optional<QString> cursor)
{
    const CursorPage<FriendSummary> page = co_await friends->fetchFriends(cursor, QString());
    ImMessageSoundFriendPage out;
    for (const FriendSummary &summary : page.items)
        out.items.append({summary.friendUserId, summary.imUserId});
    // A blank cursor counts as none: "  " leaves nextCursor unset, and " abc " becomes "abc".
    // hasMore is passed on untouched, so it can be true without a cursor.
    if (page.nextCursor && !page.nextCursor->trimmed().isEmpty())
        out.nextCursor = page.nextCursor->trimmed();
    out.hasMore = page.hasMore;
    co_return out;
}

QCoro::Task<bool>
RepositoryMessageSoundDirectory::mutedOf(std::shared_ptr<FriendRepository> friends,
                                         qint64 friendUserId)
{
    const FriendConversationPreference preference =
        co_await friends->fetchConversationPreference(friendUserId);
    co_return preference.muteNotifications;
}

std::shared_ptr<ImMessageSoundDirectory> makeAccountMessageSoundDirectory(Ref &ref)
{
    // Watching ties the directory to the repositories: when either provider changes, a new
    // directory is built around the new one.
    return std::make_shared<RepositoryMessageSoundDirectory>(ref.watch(chatGroupRepositoryProvider),
                                                             ref.watch(friendRepositoryProvider));
}

std::vector<Override> accountMessageSoundSources()
{
    return {
        imMessageSoundSwitchProvider.overrideWith(loadAccountMessageSoundSwitch),
        imMessageSoundDirectoryProvider.overrideWith(makeAccountMessageSoundDirectory),
    };
}

} // namespace orvat
