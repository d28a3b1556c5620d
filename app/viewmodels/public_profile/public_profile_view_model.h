#pragma once

#include "app/models/post/feed_post.h"
#include "app/models/profile/public_user_profile.h"
#include "app/session/session_state.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class PublicUserProfileRepository;

// Another user's profile page: the profile as last read and the posts shown,
// the first page being the profile's own `recent_posts`.
struct PublicUserProfileViewState
{
    PublicUserProfile profile;
    // Never de-duplicated: a page that repeats a post shows it twice.
    QList<FeedPost> posts;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool showAllPosts = false;
    bool loadingMore = false;

    // The initial state of a freshly read profile.
    static PublicUserProfileViewState of(PublicUserProfile profile);

    friend bool operator==(const PublicUserProfileViewState &,
                           const PublicUserProfileViewState &) = default;
};

// The state behind a profile page, per user id, bound to the session it was
// built in (a new session builds it again).
class PublicUserProfileViewModel : public AsyncNotifier<PublicUserProfileViewState>
{
public:
    explicit PublicUserProfileViewModel(qint64 userId);

    // Reads the profile again and swaps the state for the answer, data or
    // error, with no loading state in between.
    QCoro::Task<> refresh();
    // Appends the next page of posts. Does nothing without a state, while a
    // page loads, or without more pages or a cursor. Rethrows a failure
    // after clearing `loadingMore`.
    QCoro::Task<> loadMore();
    // Shows every post held and, when more exist, loads the next page
    // (rethrowing as loadMore does).
    QCoro::Task<> showAll();

    qint64 userId() const { return m_userId; }

protected:
    QCoro::Task<PublicUserProfileViewState> build() override;

private:
    static QCoro::Task<PublicUserProfileViewState>
    read(std::shared_ptr<PublicUserProfileRepository> repository, qint64 userId);
    static QCoro::Task<> runRefresh(PublicUserProfileViewModel *self, NotifierLifetime alive,
                                    quint64 generation);
    static QCoro::Task<> runLoadMore(PublicUserProfileViewModel *self, NotifierLifetime alive,
                                     quint64 generation, PublicUserProfileViewState from);
    static QCoro::Task<> runShowAll(PublicUserProfileViewModel *self, NotifierLifetime alive);

    std::optional<PublicUserProfileViewState> currentValue() const;
    bool isCurrent(quint64 generation) const;

    const qint64 m_userId;
    SessionIdentity m_identity;
    std::shared_ptr<PublicUserProfileRepository> m_repository;
    quint64 m_generation = 0;
};

// Dropped once no page shows it: each visit reads the profile afresh.
inline const AsyncNotifierProviderFamily<PublicUserProfileViewModel, qint64>
    publicUserProfileViewModelProvider(AutoDispose);

} // namespace orvat
