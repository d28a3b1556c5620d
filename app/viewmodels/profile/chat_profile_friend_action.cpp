/*
 * Works out how the signed-in account stands to one user, sends that user a friend request, and
 * turns the resulting state into a button look and a toast. Each build() makes a new Scope, which
 * load() and send() carry across their waits and check before they go on. A load whose scope is no
 * longer current ends in a cancelled error, while such a send ends quietly. The two functions at
 * the end hold no state and work only from the values passed in.
 */
#include "chat_profile_friend_action.h"

#include "app/api/client/request_ids.h"
#include "app/api/friend/friend_relationship_revision.h"
#include "app/api/friend/friend_repository.h"
#include "app/api/profile/public_user_profile_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

QString requestMessage()
{
    return QStringLiteral("你好，我想添加你为好友");
}

// Gives sendRequest() a finished task to return when it refuses, so its caller can await it either
// way.
QCoro::Task<> nothing()
{
    co_return;
}

ApiException sessionChanged()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("当前会话已变化"));
}

// The flags win over the state text: a candidate both blocked and a friend is unavailable. An
// unknown text also ends as unavailable, so no request is offered on a guess.
ChatProfileFriendRelationship relationshipOf(const FriendCandidate &candidate)
{
    using R = ChatProfileFriendRelationship;
    if (candidate.isBlocked)
        return R::unavailable;
    if (candidate.isFriend)
        return R::friend_;
    const QString &state = candidate.relationshipState;
    if (state == QLatin1String("none"))
        return R::none;
    if (state == QLatin1String("friend"))
        return R::friend_;
    if (state == QLatin1String("outgoing_pending"))
        return R::outgoingPending;
    if (state == QLatin1String("incoming_pending"))
        return R::incomingPending;
    return R::unavailable;
}

} // namespace

// What one build() works with, shared by the controller, its running coroutines and the dispose
// callback, so it outlives whichever of them ends first.
struct ChatProfileFriendActionController::Scope
{
    SessionIdentity identity;
    qint64 userId = 0;
    std::shared_ptr<FriendRepository> friends;
    CancellationToken cancelToken;
    bool active = true;
    // Made on the first send; every later send of the scope repeats it.
    std::optional<QString> requestId;

    // Both the dispose callback and the destructor call this, so it may run twice on one scope.
    void end()
    {
        active = false;
        cancelToken.cancel();
    }
};

ChatProfileFriendActionController::ChatProfileFriendActionController(qint64 userId)
    : m_userId(userId)
{}

ChatProfileFriendActionController::~ChatProfileFriendActionController()
{
    if (m_scope)
        m_scope->end();
}

QCoro::Task<ChatProfileFriendActionState> ChatProfileFriendActionController::build()
{
    // This method is no coroutine itself: the watches and the dispose callback are in place before
    // load() is entered.
    auto scope = std::make_shared<Scope>();
    scope->identity = ref().watch(sessionIdentityProvider);
    scope->userId = m_userId;
    // The result is dropped because load() reads the repository itself; the watch is here so that
    // a replaced repository builds again.
    ref().watch(publicUserProfileRepositoryProvider);
    scope->friends = ref().watch(friendRepositoryProvider);
    // A block or removal made on this device reads the relationship again.
    ref().watch(friendRelationshipRevisionProvider);
    m_scope = scope;
    ref().onDispose([scope] { scope->end(); });
    return load(this, std::move(scope), ref());
}

// `active` and the `m_scope` comparison rule out an older build's scope; the identity is compared
// as well, so an account change counts even if no new build has replaced the scope yet.
bool ChatProfileFriendActionController::isCurrent(const std::shared_ptr<Scope> &scope) const
{
    return scope->active && !isDisposed() && m_scope == scope &&
           ref().read(sessionIdentityProvider) == scope->identity;
}

QCoro::Task<ChatProfileFriendActionState>
ChatProfileFriendActionController::load(ChatProfileFriendActionController *self,
                                        std::shared_ptr<Scope> scope, Ref ref)
{
    // Held in a local so the repository stays alive through the wait.
    const std::shared_ptr<PublicUserProfileRepository> profiles =
        ref.read(publicUserProfileRepositoryProvider);
    auto reading = profiles->fetchProfile(scope->userId);
    const PublicUserProfile profile = co_await std::move(reading);
    if (!self->isCurrent(scope))
        throw sessionChanged();
    // An id of 0 or less is refused even when the answer repeats it: asking for 0 and getting 0
    // still throws.
    if (profile.id != scope->userId || profile.id <= 0)
        throw ApiException(ApiExceptionType::invalidResponse,
                           QStringLiteral("用户资料不匹配，请重试"));

    ChatProfileFriendActionState state;
    state.creatorId = profile.creatorId;
    using R = ChatProfileFriendRelationship;
    // Either sign is enough: the profile says so, or the session's user id as text equals the
    // number, such as "42" for 42.
    if (profile.relationship.isSelf() ||
        scope->identity.userId == QString::number(scope->userId)) {
        state.relationship = R::self;
        co_return state;
    }
    if (profile.relationship.isFriend()) {
        state.relationship = R::friend_;
        co_return state;
    }
    // The candidate search goes by this code, so a blank one, spaces included, leaves nothing to
    // search for.
    const QString code = profile.publicUserCode.trimmed();
    if (code.isEmpty()) {
        state.relationship = R::unavailable;
        co_return state;
    }
    auto searching = scope->friends->searchFriendCandidates(code, scope->cancelToken);
    const CursorPage<FriendCandidate> candidates = co_await std::move(searching);
    if (!self->isCurrent(scope))
        throw sessionChanged();
    // Stands unless a candidate with the very id asked for turns up; other users found by the same
    // code are passed over.
    state.relationship = R::unavailable;
    for (const FriendCandidate &candidate : candidates.items) {
        if (candidate.id == scope->userId) {
            state.relationship = relationshipOf(candidate);
            break;
        }
    }
    co_return state;
}

QCoro::Task<> ChatProfileFriendActionController::sendRequest(std::optional<qint64> expectedCreatorId)
{
    const ChatProfileFriendActionState *current = state().valueOrNull();
    // Needs a loaded state in a current scope, the creator the caller expects (if it names one)
    // and no relationship yet. `sending` stops a second tap while the first request runs.
    if (!current || !m_scope || !isCurrent(m_scope) ||
        (expectedCreatorId && expectedCreatorId != current->creatorId) ||
        current->relationship != ChatProfileFriendRelationship::none || current->sending)
        return nothing();
    // The state from before the send, which send() builds its outcome on: after a failure the
    // relationship is `none` again and the button can be tapped once more.
    const ChatProfileFriendActionState previous = *current;
    ChatProfileFriendActionState sending = previous;
    sending.sending = true;
    // A second failure with the same text is news too.
    sending.errorMessage.reset();
    setValue(sending);
    if (!m_scope->requestId)
        m_scope->requestId = RequestIds::next();
    return send(this, lifetime(), m_scope, previous);
}

QCoro::Task<> ChatProfileFriendActionController::send(ChatProfileFriendActionController *self,
                                                      NotifierLifetime alive,
                                                      std::shared_ptr<Scope> scope,
                                                      ChatProfileFriendActionState previous)
{
    // Failures are only noted here and published after the check below. Ending the scope cancels
    // the token, and an error coming from that is dropped there.
    std::optional<QString> failure;
    try {
        auto creating = scope->friends->createFriendRequest(scope->userId, requestMessage(),
                                                            *scope->requestId, scope->cancelToken);
        co_await std::move(creating);
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("好友申请发送失败，请稍后重试");
    }
    // `alive` has to be tested first, since `self` may be gone after the wait.
    if (!alive || !self->isCurrent(scope))
        co_return;
    ChatProfileFriendActionState next = previous;
    next.sending = false;
    if (failure) {
        next.errorMessage = failure;
    } else {
        next.relationship = ChatProfileFriendRelationship::outgoingPending;
        // `previous` can still hold the message of an earlier failed try, as only the `sending`
        // copy was cleared.
        next.errorMessage.reset();
    }
    self->setValue(next);
}

ChatProfileFriendButtonLook
chatProfileFriendButtonLook(const AsyncValue<ChatProfileFriendActionState> &value,
                            std::optional<qint64> expectedCreatorId)
{
    using R = ChatProfileFriendRelationship;
    return value.when(
        [&](const ChatProfileFriendActionState &state) {
            // Tested before the creator, so a friend or the user themself gets the default look
            // even when the creator differs.
            if (state.relationship == R::self || state.relationship == R::friend_)
                return ChatProfileFriendButtonLook{};
            // Mirrors the creator check in sendRequest(), so the button doesn't offer a request
            // that would be refused.
            if (expectedCreatorId && expectedCreatorId != state.creatorId)
                return ChatProfileFriendButtonLook{true, QStringLiteral("不可添加"), false, false};
            if (state.sending)
                return ChatProfileFriendButtonLook{true, QStringLiteral("发送中"), false, false};
            switch (state.relationship) {
            case R::none:
                return ChatProfileFriendButtonLook{true, QStringLiteral("添加好友"), true, false};
            case R::outgoingPending:
                return ChatProfileFriendButtonLook{true, QStringLiteral("已申请"), false, false};
            case R::incomingPending:
                return ChatProfileFriendButtonLook{true, QStringLiteral("对方已申请"), false,
                                                   false};
            // Only `unavailable` is left for this branch; self and friend returned above.
            default:
                return ChatProfileFriendButtonLook{true, QStringLiteral("不可添加"), false, false};
            }
        },
        [](const std::exception_ptr &) {
            return ChatProfileFriendButtonLook{true, QStringLiteral("重试添加好友"), true, true};
        },
        [] { return ChatProfileFriendButtonLook{true, QStringLiteral("加载中"), false, false}; });
}

std::optional<ChatProfileFriendToast>
chatProfileFriendToast(const AsyncValue<ChatProfileFriendActionState> *previous,
                       const AsyncValue<ChatProfileFriendActionState> &next)
{
    // Exception pointers are equal only for the same exception object, so a new failure with the
    // same text is told again, while the same one passed on is not.
    if (next.hasError() && !next.isLoading() && (!previous || previous->error() != next.error())) {
        QString text = QStringLiteral("好友关系加载失败，请重试");
        if (const ApiException *error = next.errorAs<ApiException>()) {
            text = error->message();
            // Code and text must both match; with only one of them the error keeps its own
            // message.
            if (error->code() == 40401 && text == QLatin1String("资源不存在"))
                text = QStringLiteral("网络正在加载请稍后");
        }
        return ChatProfileFriendToast{text, true};
    }
    const ChatProfileFriendActionState *after = next.valueOrNull();
    const ChatProfileFriendActionState *before = previous ? previous->valueOrNull() : nullptr;
    if (!after)
        return std::nullopt;
    // Failing twice with "X" goes "X", no message, "X", because sendRequest() clears it in
    // between; the second "X" thus differs from the state before it and is shown.
    if (after->errorMessage && (!before || before->errorMessage != after->errorMessage))
        return ChatProfileFriendToast{*after->errorMessage, true};
    // Requires the step out of `sending`: a load that merely finds a request already pending says
    // nothing.
    if (before && before->sending &&
        after->relationship == ChatProfileFriendRelationship::outgoingPending)
        return ChatProfileFriendToast{QStringLiteral("好友申请已发送"), false};
    return std::nullopt;
}

} // namespace orvat
