#pragma once

#include "app/models/im/im_conversation.h"
#include "framework/state/provider.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Why the conversation list failed to load.
struct MessagesChatsError
{
    QString message;
    // The IM client's own failure: its message may be shown as is.
    bool fromImClient = false;

    friend bool operator==(const MessagesChatsError &, const MessagesChatsError &) = default;
};

// The conversation list as the chats tab reads it: the displayed list, and
// whether a load runs or failed (a failure beside a list keeps the list).
struct MessagesChatsState
{
    QList<ImConversation> conversations;
    bool hasData = false;
    bool loading = false;
    std::optional<MessagesChatsError> error;

    friend bool operator==(const MessagesChatsState &, const MessagesChatsState &) = default;
};

// Where the chats tab reads and changes the account's conversations. The
// page only ever talks to this, so the list's owner can change behind it.
class MessagesChatsSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual MessagesChatsState state() const = 0;
    // Reloads the list; failures show in the state, never here.
    virtual QCoro::Task<> refresh() = 0;
    // Removes the conversation from the list for good; throws on failure
    // (an ImClientException carries a message for the user).
    virtual QCoro::Task<> removeFromList(ImConversationKey key) = 0;
    // Ends the groups the service no longer lists for the user; a pull to
    // refresh waits for it before reloading. Failures reach the caller.
    virtual QCoro::Task<> synchronizeGroupMemberships();
    // Starts the IM connection if it is down (a pull to refresh does);
    // never waits and never fails.
    virtual void startConnecting() {}

signals:
    void changed();
};

// A list that is loaded and empty, and stays so.
class EmptyMessagesChatsSource final : public MessagesChatsSource
{
    Q_OBJECT
public:
    using MessagesChatsSource::MessagesChatsSource;

    MessagesChatsState state() const override;
    QCoro::Task<> refresh() override;
    QCoro::Task<> removeFromList(ImConversationKey key) override;
};

std::shared_ptr<MessagesChatsSource> makeEmptyMessagesChatsSource(Ref &ref);
// The module root puts the account's conversation list here.
inline const Provider<std::shared_ptr<MessagesChatsSource>>
    messagesChatsSourceProvider(makeEmptyMessagesChatsSource);

} // namespace orvat
