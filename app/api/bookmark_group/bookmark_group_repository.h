#pragma once

#include "app/models/bookmark_group/bookmark_group.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The user's bookmark groups on the REST service. Keeps no state and never
// retries; every failure is an ApiException with the text users see (a
// reply that breaks a decoding rule: "服务器返回数据格式异常").
class BookmarkGroupRepository
{
public:
    virtual ~BookmarkGroupRepository() = default;

    // GET "/me/bookmark-groups".
    virtual QCoro::Task<BookmarkGroupsSnapshot> listGroups() = 0;
    // POST "/me/bookmark-groups/commands" with the command's eight-key body.
    virtual QCoro::Task<BookmarkGroupOperation> execute(BookmarkGroupCommand command) = 0;
    // GET "/membership/operations/{id}": what became of an earlier command.
    virtual QCoro::Task<BookmarkGroupOperation> readOperation(QString operationId) = 0;
    // GET "/me/bookmarks/{post_id}/status".
    virtual QCoro::Task<BookmarkRelation> readBookmark(QString postId) = 0;
    // GET "/me/bookmarks", 20 a page: "all" sends no `group_id`, every other
    // id (also "ungrouped") does; the cursor only when given.
    virtual QCoro::Task<CursorPage<FeedPost>> listBookmarks(QString groupId,
                                                            std::optional<QString> cursor) = 0;
    // GET "/me/bookmarks/unavailable", with the same query.
    virtual QCoro::Task<CursorPage<UnavailableBookmark>>
    listUnavailable(QString groupId, std::optional<QString> cursor) = 0;
    // DELETE "/posts/{post_id}/bookmark": true when the service says the
    // bookmark is gone, false when it says it is still there.
    virtual QCoro::Task<bool> unfavorite(QString postId) = 0;
};

std::shared_ptr<BookmarkGroupRepository> makeBookmarkGroupRepository(Ref &ref);
// NetworkBookmarkGroupRepository over the session's shared REST client.
inline const Provider<std::shared_ptr<BookmarkGroupRepository>>
    bookmarkGroupRepositoryProvider(makeBookmarkGroupRepository);

} // namespace orvat
