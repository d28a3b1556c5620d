/*
 * Keeps the whole content schema as one SQL script and runs it on a database. The script refers to
 * the tables users, media, interests and interest_categories without creating them, so those
 * belong to other schemas. Foreign keys carry the clean-up: deleting a user row takes its creator,
 * posts, comments, likes and bookmarks along, while deleting a creator row leaves its posts and
 * communities in place with an empty creator_id. Deleting content in the everyday sense only
 * changes a status column, so its rows and what hangs on them stay.
 */
#include "content_schema.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// Times are milliseconds since the epoch (UTC). Counts shown to users
// (followers, likes, members, comments) are kept on the counted row and
// moved by the stores together with the row that changes them, so a list
// reads them without counting; seeded counts may start above the rows the
// world holds.
constexpr const char *kContentSchema = R"sql(
CREATE TABLE IF NOT EXISTS content_secrets (
    name TEXT PRIMARY KEY,
    value BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS content_creators (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    display_name TEXT NOT NULL,
    avatar_asset_id TEXT,
    intro TEXT NOT NULL,
    cover_asset_id TEXT,
    weibo TEXT NOT NULL DEFAULT '',
    xiaohongshu TEXT NOT NULL DEFAULT '',
    bilibili TEXT NOT NULL DEFAULT '',
    follower_count INTEGER NOT NULL DEFAULT 0,
    like_count INTEGER NOT NULL DEFAULT 0,
    post_count INTEGER NOT NULL DEFAULT 0,
    community_count INTEGER NOT NULL DEFAULT 0,
    featured INTEGER NOT NULL DEFAULT 0,
    featured_count INTEGER NOT NULL DEFAULT 0,
    entry_community_id INTEGER,
    started_at INTEGER NOT NULL,
    last_active_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS content_creator_interests (
    creator_id INTEGER NOT NULL REFERENCES content_creators(id) ON DELETE CASCADE,
    interest_id TEXT NOT NULL REFERENCES interests(id),
    position INTEGER NOT NULL,
    PRIMARY KEY (creator_id, interest_id)
);
CREATE TABLE IF NOT EXISTS content_creator_categories (
    creator_id INTEGER NOT NULL REFERENCES content_creators(id) ON DELETE CASCADE,
    category_code TEXT NOT NULL REFERENCES interest_categories(code),
    position INTEGER NOT NULL,
    PRIMARY KEY (creator_id, category_code)
);
CREATE INDEX IF NOT EXISTS content_creator_categories_code
    ON content_creator_categories(category_code);
CREATE TABLE IF NOT EXISTS content_creator_pinned_works (
    creator_id INTEGER NOT NULL REFERENCES content_creators(id) ON DELETE CASCADE,
    post_id INTEGER NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (creator_id, post_id)
);
CREATE TABLE IF NOT EXISTS content_creator_follows (
    creator_id INTEGER NOT NULL REFERENCES content_creators(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (creator_id, user_id)
);
CREATE INDEX IF NOT EXISTS content_creator_follows_user
    ON content_creator_follows(user_id, created_at);
-- A community belongs to a creator; one made by an account that is no
-- creator has no creator_id and names its owner instead.
CREATE TABLE IF NOT EXISTS content_communities (
    id INTEGER PRIMARY KEY,
    creator_id INTEGER REFERENCES content_creators(id) ON DELETE SET NULL,
    owner_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT NOT NULL,
    cover_asset_id TEXT,
    version INTEGER NOT NULL DEFAULT 1,
    member_count INTEGER NOT NULL DEFAULT 0,
    post_count INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS content_communities_creator ON content_communities(creator_id);
-- role: "owner", "admin" or "member".
CREATE TABLE IF NOT EXISTS content_community_members (
    community_id INTEGER NOT NULL REFERENCES content_communities(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    can_manage_content INTEGER NOT NULL DEFAULT 0,
    can_post INTEGER NOT NULL DEFAULT 1,
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (community_id, user_id)
);
CREATE INDEX IF NOT EXISTS content_community_members_user
    ON content_community_members(user_id, joined_at);
CREATE TABLE IF NOT EXISTS content_topics (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL,
    active INTEGER NOT NULL DEFAULT 1
);
-- post_type: "personal" or "creator". status: "published", "hidden" (by the
-- platform) or "deleted" (by its author); lists show published posts only.
CREATE TABLE IF NOT EXISTS content_posts (
    id INTEGER PRIMARY KEY,
    post_type TEXT NOT NULL,
    author_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    creator_id INTEGER REFERENCES content_creators(id) ON DELETE SET NULL,
    community_id INTEGER REFERENCES content_communities(id) ON DELETE SET NULL,
    activity_id INTEGER,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    location_text TEXT,
    show_location INTEGER NOT NULL DEFAULT 0,
    featured INTEGER NOT NULL DEFAULT 0,
    view_count INTEGER NOT NULL DEFAULT 0,
    like_count INTEGER NOT NULL DEFAULT 0,
    comment_count INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL,
    published_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS content_posts_published ON content_posts(published_at, id);
CREATE INDEX IF NOT EXISTS content_posts_author
    ON content_posts(author_user_id, post_type, published_at);
CREATE INDEX IF NOT EXISTS content_posts_creator ON content_posts(creator_id, published_at);
CREATE INDEX IF NOT EXISTS content_posts_community
    ON content_posts(community_id, published_at);
-- A post's pictures in order; the first is its cover.
CREATE TABLE IF NOT EXISTS content_post_assets (
    post_id INTEGER NOT NULL REFERENCES content_posts(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    asset_id TEXT NOT NULL REFERENCES media(asset_id),
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    PRIMARY KEY (post_id, position)
);
-- The small copy grid cells load of a picture (made when the picture is).
CREATE TABLE IF NOT EXISTS content_asset_thumbnails (
    asset_id TEXT PRIMARY KEY REFERENCES media(asset_id),
    thumbnail_asset_id TEXT NOT NULL REFERENCES media(asset_id)
);
-- Posts whose pictures only their author may see for now.
CREATE TABLE IF NOT EXISTS content_post_media_reviews (
    post_id INTEGER PRIMARY KEY REFERENCES content_posts(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS content_post_topics (
    post_id INTEGER NOT NULL REFERENCES content_posts(id) ON DELETE CASCADE,
    topic_id INTEGER NOT NULL REFERENCES content_topics(id),
    position INTEGER NOT NULL,
    PRIMARY KEY (post_id, topic_id)
);
-- Two levels: a root has no parent_id; a reply names its root in parent_id
-- and, when it answers another reply, that reply in reply_to_comment_id.
-- status: "published" or "deleted"; presentation_state: "published",
-- "temporarily_hidden", "platform_removed" or "author_deleted".
CREATE TABLE IF NOT EXISTS content_comments (
    id INTEGER PRIMARY KEY,
    post_id INTEGER NOT NULL REFERENCES content_posts(id) ON DELETE CASCADE,
    author_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    parent_id INTEGER REFERENCES content_comments(id) ON DELETE CASCADE,
    reply_to_comment_id INTEGER REFERENCES content_comments(id) ON DELETE SET NULL,
    content TEXT NOT NULL,
    like_count INTEGER NOT NULL DEFAULT 0,
    reply_count INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL,
    presentation_state TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS content_comments_roots
    ON content_comments(post_id, parent_id, created_at, id);
CREATE INDEX IF NOT EXISTS content_comments_replies ON content_comments(parent_id, created_at, id);
CREATE TABLE IF NOT EXISTS content_post_likes (
    post_id INTEGER NOT NULL REFERENCES content_posts(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (post_id, user_id)
);
CREATE TABLE IF NOT EXISTS content_comment_likes (
    comment_id INTEGER NOT NULL REFERENCES content_comments(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (comment_id, user_id)
);
CREATE TABLE IF NOT EXISTS content_bookmarks (
    post_id INTEGER NOT NULL REFERENCES content_posts(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (post_id, user_id)
);
CREATE INDEX IF NOT EXISTS content_bookmarks_user ON content_bookmarks(user_id, created_at);
-- Moderation cases about a post or comment, read by the content's author.
-- status: "pending", "platform_pending", "confirmed" or "rejected".
-- hold_moderation_id names the community's hold that hid the content.
CREATE TABLE IF NOT EXISTS content_moderation_cases (
    id INTEGER PRIMARY KEY,
    author_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    community_id INTEGER,
    target_type TEXT NOT NULL,
    target_id INTEGER NOT NULL,
    status TEXT NOT NULL,
    title TEXT NOT NULL,
    content_preview TEXT NOT NULL,
    reason_code TEXT NOT NULL,
    reason_note TEXT NOT NULL,
    decision_reason TEXT NOT NULL,
    rule_basis TEXT NOT NULL,
    restored INTEGER NOT NULL DEFAULT 0,
    hold_moderation_id INTEGER,
    submission_action TEXT,
    created_at INTEGER NOT NULL,
    submitted_at INTEGER,
    decided_at INTEGER
);
CREATE INDEX IF NOT EXISTS content_moderation_cases_target
    ON content_moderation_cases(author_user_id, target_type, target_id, created_at);
)sql";
} // namespace

// Each statement says IF NOT EXISTS, so a repeated run leaves existing tables, indexes and rows
// alone. The other side of this is that a column added or changed in the script reaches new
// databases only: a table that already exists keeps its old shape and needs its own ALTER step. A
// new table or index, in contrast, appears in older worlds at the next run. Tables stand in the
// script before the indexes that cover them, and an addition has to keep that order.
void ensureContentSchema(Database &db)
{
    // Some ids in the script are plain integers without a foreign key: a creator's
    // entry_community_id, the post_id of a pinned work, a post's activity_id, and the community_id
    // and target_id of a moderation case. Nothing clears them when the row they name goes, so code
    // that reads them must cope with an id that finds nothing. For target_id one key could not do,
    // as target_type decides whether it names a post or a comment.
    db.exec(kContentSchema);
}

} // namespace orvat::standin
