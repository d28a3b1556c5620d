#pragma once

#include "app/api/creator_content/creator_content_repository.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

struct CreatorCommentsState
{
    QList<ManagedComment> items;
    bool loading = false;
    bool processing = false; // a removal is in flight
    bool hasMore = false;
    bool processed = false; // only processed items
    std::optional<QString> error;
    std::optional<QString> nextCursor;
    std::optional<ManagedCommunity> community; // none: all communities

    friend bool operator==(const CreatorCommentsState &, const CreatorCommentsState &) = default;
};

// What a load changes: with `changeFilter` the community is the given one
// (none for all), otherwise the current one; `processed` when given.
struct CreatorCommentsLoad
{
    bool changeFilter = false;
    bool more = false;
    std::optional<ManagedCommunity> community;
    std::optional<bool> processed;
};

// The managed posts or comments of a creator's communities, page by page,
// and the removal of one item. Loads carry a generation: the answer of an
// older load, or one arriving after disposal, is dropped. One removal at a
// time; each removal keeps its idempotency key until it succeeds, so a retry
// of the same action is recognised.
class CreatorCommentsViewModel : public StateNotifier<CreatorCommentsState>
{
public:
    CreatorCommentsViewModel(std::shared_ptr<CreatorContentRepository> repository,
                             std::optional<qint64> creatorId);

    std::optional<qint64> creatorId() const { return m_creatorId; }

    // Ends when the load has settled (or was ignored).
    QCoro::Task<> load(CreatorCommentsLoad options = {});
    // The failure text to show; nothing on success. Reloads the first page
    // either way.
    QCoro::Task<std::optional<QString>> remove(ManagedComment item, QString reasonCode,
                                               std::optional<QString> reasonNote);

    // The name an action's key is kept under: "id|code|note".
    static QString actionName(const ManagedComment &item, const QString &reasonCode,
                              const std::optional<QString> &reasonNote);
    const QHash<QString, QString> &actionKeys() const { return m_actionKeys; }

private:
    static QCoro::Task<> runLoad(CreatorCommentsViewModel *self, NotifierLifetime alive,
                                 quint64 generation, bool more, bool hadMore,
                                 std::optional<qint64> communityId, bool processed,
                                 std::optional<QString> cursor);
    static QCoro::Task<std::optional<QString>> runRemove(CreatorCommentsViewModel *self,
                                                         NotifierLifetime alive,
                                                         ManagedComment item, QString reasonCode,
                                                         std::optional<QString> reasonNote);

    std::shared_ptr<CreatorContentRepository> m_repository;
    std::optional<qint64> m_creatorId;
    quint64 m_generation = 0;
    QHash<QString, QString> m_actionKeys;
};

// Keyed by the creator id (0 for the user's own communities); dropped when
// unwatched, rebuilt for a new session, loading the first page at once.
std::shared_ptr<CreatorCommentsViewModel> makeCreatorManagedPosts(Ref &ref,
                                                                  const qint64 &creatorId);
std::shared_ptr<CreatorCommentsViewModel> makeCreatorComments(Ref &ref, const qint64 &creatorId);
inline const StateNotifierProviderFamily<CreatorCommentsViewModel, qint64>
    creatorManagedPostsProvider(makeCreatorManagedPosts, AutoDispose);
inline const StateNotifierProviderFamily<CreatorCommentsViewModel, qint64>
    creatorCommentsProvider(makeCreatorComments, AutoDispose);

} // namespace orvat
