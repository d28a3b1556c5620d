#pragma once

#include "app/api/friend/friend_repository.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/async/timer_handle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

// A friend the creator may invite.
struct InviteCandidate
{
    qint64 userId = 0;
    QString name;
    QString publicNumber;
    QString avatarUrl;

    friend bool operator==(const InviteCandidate &, const InviteCandidate &) = default;
};

// Whether a query names one account exactly (a Sorv number, a user id or a
// mainland mobile number), which also asks the candidate search.
bool isExactInviteIdentifier(const QString &query);

// `first` then `later`, one entry per user id: a repeated id keeps its first
// place and takes the later entry's data.
QList<InviteCandidate> mergeInviteCandidates(QList<InviteCandidate> first,
                                             const QList<InviteCandidate> &later);

// The search of the invitation sheet: typing waits 300 ms, each change
// cancels the request in flight, and only the newest search's answers count.
// Friends and, for an exact identifier, candidates are asked side by side;
// further friend pages load on request.
class ManagerInviteSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounce{300};

    ManagerInviteSearch(std::shared_ptr<FriendRepository> friends, std::shared_ptr<Clock> clock,
                        std::function<bool()> isOpen, QObject *parent = nullptr);
    ~ManagerInviteSearch() override;

    // Every edit of the field.
    void changed(const QString &text);
    // The search button, the keyboard's search and "点击重试".
    void search();
    // Near the end of the list.
    void more();
    // "加载失败，点击重试" under the list.
    void retryMore();
    // The sheet goes.
    void close();

    const QString &query() const { return m_query; }
    const QList<InviteCandidate> &candidates() const { return m_candidates; }
    bool searching() const { return m_searching; }
    bool hasSearched() const { return m_hasSearched; }
    bool loadingMore() const { return m_loadingMore; }
    bool searchError() const { return m_searchError; }
    bool loadMoreError() const { return m_loadMoreError; }
    bool complete() const { return !m_cursor.has_value(); }
    // Why the last request in flight was cancelled (empty when none was).
    const QString &lastCancelReason() const { return m_cancelReason; }

signals:
    void stateChanged();

private:
    static QCoro::Task<> runSearch(QPointer<ManagerInviteSearch> self, quint64 generation,
                                   QString query, CancellationToken cancel);
    static QCoro::Task<> runMore(QPointer<ManagerInviteSearch> self, quint64 generation,
                                 QString query, QString cursor);
    void cancelInFlight(const QString &reason);
    bool current(quint64 generation) const;

    std::shared_ptr<FriendRepository> m_friends;
    std::shared_ptr<Clock> m_clock;
    std::function<bool()> m_isOpen;
    QString m_query;
    QList<InviteCandidate> m_candidates;
    std::optional<QString> m_cursor;
    QSet<QString> m_requestedCursors;
    bool m_searching = false;
    bool m_hasSearched = false;
    bool m_loadingMore = false;
    bool m_searchError = false;
    bool m_loadMoreError = false;
    TimerHandle m_timer;
    std::optional<CancellationToken> m_cancel;
    QString m_cancelReason;
    quint64 m_generation = 0;
};

} // namespace orvat
