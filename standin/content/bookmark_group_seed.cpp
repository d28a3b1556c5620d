#include "bookmark_group_seed.h"

#include "store/world.h"

namespace orvat::standin {

void seedBookmarkGroups(World &world, qint64 now)
{
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    if (!star)
        return;
    BookmarkGroups &groups = world.content.bookmarkGroups;
    const QString travel = groups.addGroup(star->id, QStringLiteral("旅行"), now);
    const QString food = groups.addGroup(star->id, QStringLiteral("美食"), now);
    groups.addGroup(star->id, QStringLiteral("稍后再看"), now);

    // Of the account's bookmarks, the first two go to 旅行 and the third to 美食.
    int placed = 0;
    for (qint64 postId = 1; postId <= 200 && placed < 3; ++postId) {
        if (!world.content.posts.isBookmarked(postId, star->id))
            continue;
        groups.moveBookmark(star->id, postId, placed < 2 ? travel : food);
        ++placed;
    }
}

} // namespace orvat::standin
