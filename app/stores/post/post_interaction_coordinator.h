#pragma once

#include "app/models/feed/cursor_page.h"
#include "app/session/session_state.h"
#include "framework/state/provider.h"
#include "post_interaction_state.h"

#include <QList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class FeedRepository;

// The one place that keeps the user's likes, bookmarks and comment counts in
// agreement across every screen showing a post. Scoped to the session
// identity: another account starts from an empty overlay, and answers of work
// begun under the previous one are dropped.
class PostInteractionCoordinator : public Notifier<PostInteractionState>
{
public:
    // Runs `fetch` and takes the fresh copies of the posts `listPosts(result)`
    // names into the overlay, where an entry exists, no like is in flight and
    // nothing changed the entry since the fetch began. A failure reaches the
    // caller; the result is returned unchanged.
    template <typename T, typename ListPosts>
    QCoro::Task<T> load(QCoro::Task<T> fetch, ListPosts listPosts)
    {
        return runLoad<T, ListPosts>(this, ticket(), std::move(fetch), std::move(listPosts));
    }

    // A freshly fetched copy of one post, taken even without an entry; left
    // alone while its like is in flight.
    void refreshed(const FeedPost &post);
    // The user created a comment on `post`.
    void commentCreated(const FeedPost &post);
    // The bookmark flag the server confirmed.
    void bookmarked(const FeedPost &post, bool isBookmarked);
    // Likes or unlikes through the server; the overlay changes only with the
    // server's answer (the control shows busy meanwhile). A second call for a
    // post whose toggle is in flight ends at once. A failure leaves the post
    // as it was and reaches the caller.
    QCoro::Task<> toggleLike(const FeedPost &post);

protected:
    PostInteractionState build() override;

private:
    // What an await must still match before its answer may be applied.
    struct Ticket
    {
        NotifierLifetime alive;
        quint64 generation = 0;
        SessionIdentity identity;
        qint64 revision = 0;
    };

    Ticket ticket() const;
    // Static: `self` may be gone when the ticket says so.
    static bool stillCurrent(const PostInteractionCoordinator *self, const Ticket &ticket);
    void mergeFetched(qint64 fetchStartedAt, const QList<FeedPost> &posts);
    void settleLike(const FeedPost &given, const std::optional<FeedPost> &confirmed);

    template <typename T, typename ListPosts>
    static QCoro::Task<T> runLoad(PostInteractionCoordinator *self, Ticket ticket,
                                  QCoro::Task<T> fetch, ListPosts listPosts)
    {
        T result = co_await std::move(fetch);
        if (stillCurrent(self, ticket))
            self->mergeFetched(ticket.revision, listPosts(std::as_const(result)));
        co_return result;
    }
    static QCoro::Task<> runToggle(PostInteractionCoordinator *self, Ticket ticket,
                                   std::shared_ptr<FeedRepository> repository, FeedPost given,
                                   FeedPost current);

    quint64 m_generation = 0;
};

// Kept for the whole run of the app; rebuilt empty for every session identity.
inline const NotifierProvider<PostInteractionCoordinator> postInteractionCoordinatorProvider;

// The listing function of `load` for a page of posts.
inline QList<FeedPost> postsOfPage(const CursorPage<FeedPost> &page)
{
    return page.items;
}

} // namespace orvat
