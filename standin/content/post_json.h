#pragma once

#include "framework/json/json.h"
#include "content_posts.h"

#include <QString>

namespace orvat::standin {

class World;

// A post's author as posts and comments name it: {id, display_name,
// avatar_url, is_deleted_user}. A creator is named as a creator.
OrderedJson contentAuthorJson(World &world, qint64 userId, const QString &origin);

// A post as the feeds, the lists and the detail answer it, seen by the
// account `viewerId` (its like, bookmark and follow flags). Image URLs are
// served under `origin`.
OrderedJson postJson(World &world, const PostRecord &post, qint64 viewerId, const QString &origin);

// A page of posts {items, next_cursor, has_more}; the next cursor is signed
// for `scope`.
OrderedJson postPageJson(World &world, const ContentPosts::Page &page, const QString &scope,
                         qint64 viewerId, const QString &origin);

} // namespace orvat::standin
