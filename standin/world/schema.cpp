/*
 * Prepares the database's tables and uses SQLite's user_version as the mark of a finished world.
 * Tables added later are ensured on each call, while the base tables are created just once, when
 * the mark is still 0. The result tells the caller whether the world is new.
 */
#include "schema.h"

#include "content/activities.h"
#include "content/content_schema.h"
#include "database.h"
#include "social/social_schema.h"

namespace orvat::standin {

namespace {
constexpr int kSchemaVersion = 1;

// Times are milliseconds since the epoch (UTC). Secrets (passwords, tokens,
// codes) are stored only as hashes.
constexpr const char *kSchema = R"sql(
CREATE TABLE interest_categories (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE interests (
    id TEXT PRIMARY KEY,
    category_code TEXT NOT NULL REFERENCES interest_categories(code),
    name TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    phone TEXT NOT NULL UNIQUE,
    im_user_id TEXT NOT NULL UNIQUE,
    sorv_handle TEXT NOT NULL UNIQUE,
    password_hash TEXT,
    status TEXT NOT NULL DEFAULT 'normal',
    nickname TEXT,
    avatar_asset_id TEXT,
    avatar_url TEXT,
    profile_version INTEGER NOT NULL DEFAULT 0,
    onboarded INTEGER NOT NULL DEFAULT 0,
    companion_enabled INTEGER NOT NULL DEFAULT 1,
    companion_history_enabled INTEGER NOT NULL DEFAULT 1,
    companion_sales_enabled INTEGER NOT NULL DEFAULT 1,
    companion_provider_status TEXT NOT NULL DEFAULT 'none',
    created_at INTEGER NOT NULL
);
CREATE TABLE user_interests (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    interest_id TEXT NOT NULL REFERENCES interests(id),
    position INTEGER NOT NULL,
    PRIMARY KEY (user_id, interest_id)
);
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    device_id TEXT,
    created_at INTEGER NOT NULL,
    revoked_at INTEGER,
    access_hash TEXT NOT NULL UNIQUE,
    access_expires_at INTEGER NOT NULL,
    refresh_hash TEXT NOT NULL UNIQUE,
    refresh_expires_at INTEGER NOT NULL,
    previous_refresh_hash TEXT,
    last_refresh_request_id TEXT,
    rotated_at INTEGER
);
CREATE INDEX sessions_previous_refresh ON sessions(previous_refresh_hash);
CREATE TABLE sms_codes (
    phone TEXT NOT NULL,
    scene TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    salt TEXT NOT NULL,
    sent_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (phone, scene)
);
CREATE TABLE password_setups (
    token_hash TEXT PRIMARY KEY,
    phone TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE media (
    asset_id TEXT PRIMARY KEY,
    owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    purpose TEXT NOT NULL,
    mime_type TEXT NOT NULL,
    bytes BLOB NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE legal_consents (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    event_id TEXT NOT NULL,
    purpose TEXT NOT NULL,
    release_id TEXT NOT NULL,
    documents TEXT NOT NULL,
    accepted_at INTEGER NOT NULL,
    UNIQUE (user_id, event_id, purpose)
);
CREATE TABLE legal_updates (
    id INTEGER PRIMARY KEY,
    body TEXT NOT NULL
);
CREATE TABLE social_events (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    sequence INTEGER NOT NULL,
    event_type TEXT NOT NULL,
    destination TEXT NOT NULL,
    group_id INTEGER,
    notify INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, sequence)
);
CREATE TABLE c2c_guards (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    peer_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    relation_epoch INTEGER NOT NULL,
    event_type TEXT NOT NULL,
    not_before INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE conversation_preferences (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    conversation_type TEXT NOT NULL,
    target_id INTEGER NOT NULL,
    provider_id TEXT,
    mute_notifications INTEGER NOT NULL DEFAULT 0,
    pinned INTEGER NOT NULL DEFAULT 0,
    remark TEXT,
    version INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, conversation_type, target_id)
);
)sql";

// Added after the first worlds were made: created in those too.
constexpr const char *kFriendships = R"sql(
CREATE TABLE IF NOT EXISTS friendships (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    friend_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    accepted_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, friend_user_id)
);
)sql";

// Seeded pictures not painted yet: their media row holds no bytes until the
// first read paints them from the recipe.
constexpr const char *kMediaRecipes = R"sql(
CREATE TABLE IF NOT EXISTS media_recipes (
    asset_id TEXT PRIMARY KEY REFERENCES media(asset_id) ON DELETE CASCADE,
    recipe TEXT NOT NULL
);
)sql";
} // namespace

// Version 0 creates the base tables and returns true, version 1 returns false, and another value,
// such as 2, throws. The steps depend on the caller's transaction to be undone together when one
// of them fails.
bool ensureSchema(Database &db)
{
    auto version = db.prepare("PRAGMA user_version");
    // SQLite reports 0 for a database whose user_version was never set, which is how a new file is
    // recognised.
    const qint64 current = version.next() ? version.integer(0) : 0;
    // In a new world this runs before `users` and `media` exist. SQLite allows that: a REFERENCES
    // clause may name a table created later, as the parent is needed once rows are written, not
    // when the table is made.
    db.exec(kFriendships);
    db.exec(kMediaRecipes);
    // These three run for existing worlds too, so whatever they execute has to cope with tables
    // that are already there.
    ensureSocialSchema(db);
    ensureContentSchema(db);
    ensureActivitySchema(db);
    // This return has to stay below the steps above; placed before them, a world already at the
    // current version would not gain the tables added since it was made.
    if (current == kSchemaVersion)
        return false;
    // Nothing converts between versions here, so an unknown one is refused before the base tables
    // are touched. The tables ensured above may already have been created by then, and rolling
    // them back is the caller's part.
    if (current != 0)
        throw StoreError("the stand-in database has an unknown schema version; start with --reset");
    // The base script uses CREATE TABLE without IF NOT EXISTS, so running it on a world that has
    // these tables would throw. The version checks above keep it to databases still marked 0.
    db.exec(kSchema);
    // user_version is part of the database file and follows the transaction: if the caller rolls
    // back, the mark disappears with the tables and the next start begins again from 0.
    db.exec("PRAGMA user_version = 1");
    return true;
}

} // namespace orvat::standin
