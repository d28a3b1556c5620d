#pragma once

#include "app/models/friend/friend_contact.h"
#include "framework/state/provider.h"

#include <QList>

namespace orvat {

// The address-book matches of the app, first found first. They name other
// people's relationships, so a relationship change and a sign-out empty them.
class FriendContactMatchesNotifier : public Notifier<QList<ContactFriendMatch>>
{
public:
    void clear() { setState({}); }
    void replace(QList<ContactFriendMatch> matches) { setState(std::move(matches)); }

protected:
    QList<ContactFriendMatch> build() override { return {}; }
};

inline const NotifierProvider<FriendContactMatchesNotifier> friendContactMatchesProvider;

} // namespace orvat
