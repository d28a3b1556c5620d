#pragma once

#include "app/session/session_state.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class FriendRepository;

enum class ChatProfileFriendRelationship {
    self,
    friend_, // `friend` is a keyword
    none,
    outgoingPending,
    incomingPending,
    unavailable,
};

struct ChatProfileFriendActionState
{
    ChatProfileFriendRelationship relationship = ChatProfileFriendRelationship::unavailable;
    // The profile's creator id, as the public profile gives it.
    std::optional<qint64> creatorId;
    // A friend request is in flight.
    bool sending = false;
    // Why the last request failed.
    std::optional<QString> errorMessage;

    friend bool operator==(const ChatProfileFriendActionState &,
                           const ChatProfileFriendActionState &) = default;
};

// Whether the viewer can ask another user (by user id) to be friends, and
// the asking. Each build reads the public profile and, when the two are not
// friends, the candidate search by the profile's public code; it works in a
// scope of its own whose network calls end with it (disposal, a new build or
// a new session). A scope sends every request under one request id, so a
// retry after a failure is the same request to the service.
class ChatProfileFriendActionController : public AsyncNotifier<ChatProfileFriendActionState>
{
public:
    explicit ChatProfileFriendActionController(qint64 userId);
    ~ChatProfileFriendActionController() override;

    // Sends "你好，我想添加你为好友" when the relationship is `none`, nothing is in
    // flight and `expectedCreatorId` (when given) is the profile's creator id;
    // otherwise does nothing. Never throws: a failure lands in the state's
    // error message with the previous relationship.
    QCoro::Task<> sendRequest(std::optional<qint64> expectedCreatorId = std::nullopt);

    qint64 userId() const { return m_userId; }

protected:
    QCoro::Task<ChatProfileFriendActionState> build() override;

private:
    struct Scope;

    static QCoro::Task<ChatProfileFriendActionState> load(ChatProfileFriendActionController *self,
                                                          std::shared_ptr<Scope> scope, Ref ref);
    static QCoro::Task<> send(ChatProfileFriendActionController *self, NotifierLifetime alive,
                              std::shared_ptr<Scope> scope, ChatProfileFriendActionState previous);
    bool isCurrent(const std::shared_ptr<Scope> &scope) const;

    const qint64 m_userId;
    std::shared_ptr<Scope> m_scope;
};

// Auto-disposed: a profile nobody shows keeps no scope open.
inline const AsyncNotifierProviderFamily<ChatProfileFriendActionController, qint64>
    chatProfileFriendActionProvider(AutoDispose);

// What the add-friend bar shows for a holder's value.
struct ChatProfileFriendButtonLook
{
    bool visible = false;
    QString label;
    bool enabled = false;
    // Pressing reads the holder again instead of sending.
    bool retries = false;

    friend bool operator==(const ChatProfileFriendButtonLook &,
                           const ChatProfileFriendButtonLook &) = default;
};
ChatProfileFriendButtonLook
chatProfileFriendButtonLook(const AsyncValue<ChatProfileFriendActionState> &value,
                            std::optional<qint64> expectedCreatorId);

// The toast a change of the holder calls for, and whether it is an error;
// nothing when none.
struct ChatProfileFriendToast
{
    QString text;
    bool isError = false;

    friend bool operator==(const ChatProfileFriendToast &,
                           const ChatProfileFriendToast &) = default;
};
std::optional<ChatProfileFriendToast>
chatProfileFriendToast(const AsyncValue<ChatProfileFriendActionState> *previous,
                       const AsyncValue<ChatProfileFriendActionState> &next);

} // namespace orvat
