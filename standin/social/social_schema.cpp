/*
 * Holds the table definitions of the social world as one SQL script and runs them against the
 * given database. Most rows hang on an account or a chat group through foreign keys that cascade,
 * so deleting an account also deletes the groups it owns, and with them the memberships,
 * applications and invitations of other people. Two links are cleared instead: an application
 * outlives the member who invited the applicant, and an invitation outlives the application it
 * belongs to. States, roles and types are plain text without CHECK constraints, so the code that
 * writes them must keep to the values its readers know.
 */
#include "social_schema.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// Times are milliseconds since the epoch (UTC). One-time secrets (creation
// grants, invite codes) are kept only as hashes.
constexpr const char *kSocialSchema = R"sql(
CREATE TABLE IF NOT EXISTS social_profiles (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    nickname_sort_key TEXT NOT NULL,
    public_user_code TEXT NOT NULL UNIQUE,
    creator_id INTEGER
);
CREATE TABLE IF NOT EXISTS friend_requests (
    id INTEGER PRIMARY KEY,
    requester_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    receiver_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    request_message TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    decided_at INTEGER
);
CREATE INDEX IF NOT EXISTS friend_requests_receiver
    ON friend_requests(receiver_user_id, status);
CREATE INDEX IF NOT EXISTS friend_requests_requester
    ON friend_requests(requester_user_id, status);
CREATE TABLE IF NOT EXISTS chat_groups (
    id INTEGER PRIMARY KEY,
    owner_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT NOT NULL,
    status TEXT NOT NULL,
    join_policy TEXT NOT NULL,
    pinned_notice TEXT NOT NULL,
    avatar_url TEXT,
    member_limit INTEGER NOT NULL,
    provider_group_id TEXT NOT NULL UNIQUE,
    provider_group_type TEXT NOT NULL,
    provider_confirmed INTEGER NOT NULL,
    sync_status TEXT NOT NULL,
    version INTEGER NOT NULL,
    group_code TEXT NOT NULL UNIQUE,
    group_handle TEXT UNIQUE,
    search_by_code_enabled INTEGER NOT NULL,
    read_receipts_enabled INTEGER NOT NULL,
    creation_status TEXT NOT NULL,
    creation_grant_hash TEXT,
    creation_expires_at INTEGER,
    dissolution_token TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS chat_group_members (
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    status TEXT NOT NULL,
    provider_sync_status TEXT NOT NULL,
    mute_until INTEGER,
    version INTEGER NOT NULL,
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (group_id, user_id)
);
CREATE INDEX IF NOT EXISTS chat_group_members_user ON chat_group_members(user_id, status);
CREATE TABLE IF NOT EXISTS chat_group_join_applications (
    id INTEGER PRIMARY KEY,
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    application_message TEXT NOT NULL,
    status TEXT NOT NULL,
    request_source TEXT NOT NULL,
    invited_by_user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL,
    decided_at INTEGER
);
CREATE TABLE IF NOT EXISTS chat_group_invitations (
    id INTEGER PRIMARY KEY,
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    inviter_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    invitee_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    application_id INTEGER REFERENCES chat_group_join_applications(id) ON DELETE SET NULL,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    decided_at INTEGER
);
CREATE TABLE IF NOT EXISTS chat_group_invite_codes (
    code_hash TEXT PRIMARY KEY,
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    created_by_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL,
    max_uses INTEGER NOT NULL,
    use_count INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS idempotent_writes (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    idempotency_key TEXT NOT NULL,
    request_hash TEXT NOT NULL,
    response TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, idempotency_key)
);
CREATE TABLE IF NOT EXISTS reports (
    id INTEGER PRIMARY KEY,
    reporter_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    target_type TEXT NOT NULL,
    target_id INTEGER NOT NULL,
    reason_code TEXT NOT NULL,
    reason_note TEXT,
    evidence_asset_ids TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reported_messages (
    report_id INTEGER PRIMARY KEY REFERENCES reports(id) ON DELETE CASCADE,
    im_message_ref TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS system_notices (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    title TEXT NOT NULL,
    summary TEXT NOT NULL,
    target_type TEXT,
    target_id INTEGER,
    event_type TEXT,
    created_at INTEGER NOT NULL,
    read_at INTEGER
);
-- The comment a notice about a comment opens its post at.
CREATE TABLE IF NOT EXISTS system_notice_contexts (
    notice_id INTEGER PRIMARY KEY REFERENCES system_notices(id) ON DELETE CASCADE,
    post_id INTEGER NOT NULL,
    comment_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS chat_group_management_changes (
    id INTEGER PRIMARY KEY,
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    requested_by INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    target_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    member_version INTEGER NOT NULL,
    action TEXT NOT NULL,
    status TEXT NOT NULL,
    attempts INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS chat_group_management_changes_group
    ON chat_group_management_changes(group_id, status);
CREATE TABLE IF NOT EXISTS announcements (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    summary TEXT NOT NULL,
    content TEXT NOT NULL,
    published_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS announcement_reads (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    announcement_id INTEGER NOT NULL REFERENCES announcements(id) ON DELETE CASCADE,
    read_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, announcement_id)
);
-- Announcements other than active platform ones.
CREATE TABLE IF NOT EXISTS announcement_states (
    announcement_id INTEGER PRIMARY KEY REFERENCES announcements(id) ON DELETE CASCADE,
    announcement_type TEXT NOT NULL,
    lifecycle_state TEXT NOT NULL,
    is_available INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS chat_group_member_removals (
    id INTEGER PRIMARY KEY,
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    leave_source TEXT NOT NULL,
    left_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS group_management_notice_reads (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    change_id INTEGER NOT NULL REFERENCES chat_group_management_changes(id) ON DELETE CASCADE,
    read_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, change_id)
);
)sql";
} // namespace

// Can be run on every start: each statement has IF NOT EXISTS, so existing tables keep their rows.
// For the same reason a column added to the script doesn't reach a table that already exists; such
// a change needs its own ALTER TABLE. The users table is referenced but not created here, and it
// must exist before rows that point to it can be inserted with foreign keys on. SQLite enforces
// the REFERENCES clauses, cascades included, only on connections where foreign keys are switched
// on.
void ensureSocialSchema(Database &db)
{
    // The keys in the script carry rules that callers rely on. A member has one row per group and
    // account, so joining again must reuse or replace that row, while removals have ids of their
    // own and can record the same account several times. An idempotency key is unique per account
    // only, so two accounts may use the same one. The group_handle column is UNIQUE but may be
    // NULL, and SQLite lets any number of rows hold NULL there, so many groups can go without a
    // handle. Fields such as creator_id and a notice's target_id have no foreign key, so the
    // database doesn't check them.
    db.exec(kSocialSchema);
}

} // namespace orvat::standin
