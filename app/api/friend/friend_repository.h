#pragma once

#include "app/models/feed/cursor_page.h"
#include "app/models/friend/friend_candidate.h"
#include "app/models/friend/friend_conversation_preference.h"
#include "app/models/friend/friend_request_summary.h"
#include "app/models/friend/friend_summary.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The friend list as the pages that may show a stored copy read it.
class DisplayFriendRepository
{
public:
    virtual ~DisplayFriendRepository() = default;
    // One page of 50 after `cursor`, through the display cache when it is on.
    virtual QCoro::Task<CursorPage<FriendSummary>>
    fetchDisplayFriends(std::optional<QString> cursor) = 0;
};

// The keys a friend preference update sends, and the version it replaces;
// those left unset are not sent.
struct FriendPreferenceUpdate
{
    std::optional<bool> muteNotifications;
    std::optional<bool> pinned;
    std::optional<QString> conversationRemark; // an empty text clears the remark
    qint64 version = 0;
};

enum class FriendRequestDirection { incoming, outgoing };
enum class FriendRequestDecision { accept, reject };

// The account's friends, requests, candidates and per-friend preferences on
// the REST service. Every failure is an ApiException with the text users
// see, except argument errors (ArgumentError), raised before any request.
// `key` is the caller's "Idempotency-Key".
class FriendRepository : public DisplayFriendRepository
{
public:
    // One page of 50 after `cursor`; `keyword` (trimmed) filters when not
    // empty. Revalidated against the account's cached copy by entity tag.
    virtual QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> cursor,
                                                                QString keyword) = 0;
    virtual QCoro::Task<CursorPage<FriendRequestSummary>>
    fetchFriendRequests(FriendRequestDirection direction, std::optional<QString> cursor,
                        std::optional<CancellationToken> cancel) = 0;
    // The message is trimmed and at most 240 characters.
    virtual QCoro::Task<FriendRequestSummary>
    createFriendRequest(qint64 userId, QString requestMessage, QString key,
                        std::optional<CancellationToken> cancel) = 0;
    virtual QCoro::Task<FriendRequestSummary>
    decideFriendRequest(qint64 requestId, FriendRequestDecision decision, QString key,
                        std::optional<CancellationToken> cancel) = 0;
    virtual QCoro::Task<FriendRequestSummary> cancelFriendRequest(qint64 requestId,
                                                                  QString key) = 0;
    // Also clears the account's cached friend list.
    virtual QCoro::Task<> removeFriend(qint64 friendUserId, QString key) = 0;
    // A keyword of 1 to 64 characters once normalised.
    virtual QCoro::Task<CursorPage<FriendCandidate>>
    searchFriendCandidates(QString keyword, std::optional<CancellationToken> cancel) = 0;
    virtual QCoro::Task<CursorPage<FriendCandidate>>
    fetchFriendRecommendations(std::optional<CancellationToken> cancel) = 0;
    // 1 to 200 contacts, sent with the caller's consent proof for "contact_match".
    virtual QCoro::Task<QList<FriendCandidate>>
    matchFriendContacts(QList<FriendContactPhone> contacts, OrderedJson consentProof,
                        std::optional<CancellationToken> cancel) = 0;
    virtual QCoro::Task<FriendConversationPreference>
    fetchConversationPreference(qint64 friendUserId) = 0;
    virtual QCoro::Task<FriendConversationPreference>
    updateConversationPreference(qint64 friendUserId, FriendPreferenceUpdate update) = 0;
};

// A new repository per session identity; its list requests end when the
// session does.
std::shared_ptr<FriendRepository> makeFriendRepository(Ref &ref);
inline const Provider<std::shared_ptr<FriendRepository>>
    friendRepositoryProvider(makeFriendRepository);

// The candidate keyword as searched: trimmed, and a mainland number typed in
// international form ("+86" and 11 digits) without its "+86".
QString normalizeFriendCandidateKeyword(const QString &keyword);

} // namespace orvat
