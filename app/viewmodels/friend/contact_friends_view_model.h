#pragma once

#include "app/models/friend/friend_contact.h"
#include "contact_friends_state.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Finding friends among the numbers of the address book: one read, then
// runs of at most 1 000 numbers sent in batches of 200. A batch that fails
// is kept for retryFailed and the others go on. Only the numbers leave the
// device; names stay here.
//
// Each operation runs under a token of its own; a newer operation, clear(),
// another session identity or the page going away makes older answers
// land nowhere.
class ContactFriendsViewModel : public Notifier<ContactFriendsState>
{
public:
    static constexpr int batchSize = 200;
    static constexpr int runSize = 1000;

    ContactFriendsViewModel() = default;
    ~ContactFriendsViewModel() override;

    // Starts afresh: the discovery settings, the purpose proof, the read
    // (asking for permission), then the first run. Nothing while busy or
    // while the account is signing out.
    QCoro::Task<> scan();
    // The next run of the numbers read.
    QCoro::Task<> continueMatching();
    // The failed batches again.
    QCoro::Task<> retryFailed();
    // After a return from a match's profile or requests: asks the service
    // about that contact again and takes its answer, or drops the match the
    // service no longer reveals. A failure leaves the match as it was.
    QCoro::Task<> refreshCandidate(qint64 userId);
    void updateRelationship(qint64 userId, const QString &relationshipState);
    // Forgets the read and every result.
    void clear();

protected:
    ContactFriendsState build() override;

private:
    struct Run
    {
        CancellationToken token;
        quint64 generation = 0;
    };

    static QCoro::Task<> runScan(ContactFriendsViewModel *self, NotifierLifetime alive, Run run);
    static QCoro::Task<> matchNextRun(ContactFriendsViewModel *self, NotifierLifetime alive,
                                      Run run);
    static QCoro::Task<> matchBatches(ContactFriendsViewModel *self, NotifierLifetime alive,
                                      Run run, QList<QList<FriendContactPhone>> batches);
    static QCoro::Task<> rematch(ContactFriendsViewModel *self, NotifierLifetime alive, Run run,
                                 qint64 userId, QList<FriendContactPhone> contacts);

    Run newRun();
    bool isCurrent(const Run &run) const;
    void cancelRun();
    void reset();
    void addMatches(const QList<FriendContactPhone> &batch,
                    const QList<FriendCandidate> &candidates);
    void publish();
    void fail(const Run &run, const QString &message);

    Run m_run;
    bool m_busy = false;
    QList<ContactFriendMatch> m_matches;
    QHash<qint64, qsizetype> m_matchIndex; // user id → position in m_matches
    std::optional<FriendContactReadResult> m_read;
    int m_cursor = 0; // contacts already taken into runs
    int m_processed = 0;
    QList<QList<FriendContactPhone>> m_failed;
    std::optional<QString> m_error;
};

// Auto-disposed: the results live as long as the page that shows them.
inline const NotifierProvider<ContactFriendsViewModel> contactFriendsViewModelProvider(AutoDispose);

} // namespace orvat
