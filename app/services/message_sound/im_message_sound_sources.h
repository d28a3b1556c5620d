#pragma once

#include "app/models/im/im_connection_enums.h"
#include "app/models/im/im_event.h"
#include "app/models/notification/push_preference.h"
#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat {

// What the message alert sounds read of other areas. Each is overridden at
// the module root with the real source; until then the settings fail to load
// and the IM side stays silent, so no alert ever sounds by mistake.

// Raised by a source the root has not wired yet.
class MessageSoundSourceMissing : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The message sound switch (the messages area's preference).
QCoro::Task<bool> unwiredMessageSoundSwitch(Ref ref);
inline const FutureProvider<bool> imMessageSoundSwitchProvider(unwiredMessageSoundSwitch);

// The account's push preference with its quiet hours (the settings area's
// quiet-hours state). Invalidating it must reload the settings.
QCoro::Task<std::optional<PushPreference>> unwiredMessageSoundQuietHours(Ref ref);
inline const FutureProvider<std::optional<PushPreference>>
    imMessageSoundQuietHoursProvider(unwiredMessageSoundQuietHours, AutoDispose);

// Loads the quiet hours again after a failed load (the coordinator's retry).
// The root points it at the settings holder behind them as well.
using MessageSoundQuietHoursReload = std::function<void(const Ref &)>;
MessageSoundQuietHoursReload reloadMessageSoundQuietHoursOnly(Ref &ref);
inline const Provider<MessageSoundQuietHoursReload>
    imMessageSoundQuietHoursReloadProvider(reloadMessageSoundQuietHoursOnly);

// The IM connection state.
inline const Provider<ImConnectionState> imMessageSoundConnectionStateProvider([](Ref &) {
    return ImConnectionState::idle;
});

// The IM client's event stream; a new stream stands for a new client.
inline const Provider<Stream<ImEvent>> imMessageSoundEventsProvider([](Ref &) {
    return Stream<ImEvent>();
});

// One of the account's chat groups, as the group mute reads it.
struct ImMessageSoundGroup
{
    QString status;
    QString membershipStatus;
    QString providerGroupId;
    bool muteNotifications = false;
};

// One friend, as the friend mute reads it.
struct ImMessageSoundFriend
{
    qint64 friendUserId = 0;
    QString imUserId;

    friend bool operator==(const ImMessageSoundFriend &, const ImMessageSoundFriend &) = default;
};

struct ImMessageSoundFriendPage
{
    QList<ImMessageSoundFriend> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
};

// The group and friend records the mute lookups read (the group and friend
// repositories behind it).
class ImMessageSoundDirectory
{
public:
    virtual ~ImMessageSoundDirectory() = default;

    // The account's groups (fetchMine) with that IM group id, at most `limit`.
    virtual QCoro::Task<QList<ImMessageSoundGroup>> fetchMyGroups(int limit,
                                                                  QString providerGroupId) = 0;
    // One page of the friend list (50 friends) after `cursor`, unfiltered.
    virtual QCoro::Task<ImMessageSoundFriendPage> fetchFriends(std::optional<QString> cursor) = 0;
    // The mute switch of the private conversation with the friend.
    virtual QCoro::Task<bool> fetchFriendMuted(qint64 friendUserId) = 0;
};

std::shared_ptr<ImMessageSoundDirectory> unwiredMessageSoundDirectory(Ref &ref);
inline const Provider<std::shared_ptr<ImMessageSoundDirectory>>
    imMessageSoundDirectoryProvider(unwiredMessageSoundDirectory);

// Whether alert sounds are permitted; always on this desktop.
using MessageSoundPermission = std::function<QCoro::Task<bool>()>;
MessageSoundPermission messageSoundAlwaysPermitted(Ref &ref);
inline const Provider<MessageSoundPermission>
    imMessageSoundPermissionProvider(messageSoundAlwaysPermitted);

} // namespace orvat
