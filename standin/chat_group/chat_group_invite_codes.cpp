/*
 * Stores invite codes in chat_group_invite_codes under the hash of the code, not the code itself.
 * To redeem one, a caller hashes the entered code with hashOf, looks it up with find, checks
 * isUsableAt and then calls countUse. The check is the caller's part, because neither find nor
 * countUse looks at the expiry or the use limit.
 */
#include "chat_group_invite_codes.h"

#include "world/database.h"
#include "framework/crypto/sha256.h"

namespace orvat::standin {

GroupInviteCodes::GroupInviteCodes(Database &db)
    : m_db(db)
{}

QString GroupInviteCodes::hashOf(const QString &code)
{
    return Sha256::hexOfUtf8(code);
}

void GroupInviteCodes::add(const GroupInviteCode &code, qint64 now)
{
    m_db.prepare("INSERT INTO chat_group_invite_codes (code_hash, group_id, created_by_user_id, "
                 "expires_at, max_uses, use_count, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(code.codeHash, code.groupId, code.createdByUserId, code.expiresAt, code.maxUses,
                 code.useCount, now)
        .run();
}

std::optional<GroupInviteCode> GroupInviteCodes::find(const QString &codeHash) const
{
    // An expired or used-up code is still returned; nullopt means only that the hash is unknown.
    auto row = m_db.prepare("SELECT code_hash, group_id, created_by_user_id, expires_at, "
                            "max_uses, use_count FROM chat_group_invite_codes "
                            "WHERE code_hash = ?1");
    row.bind(1, codeHash);
    if (!row.next())
        return std::nullopt;
    return GroupInviteCode{row.text(0),
                           row.integer(1),
                           row.integer(2),
                           row.integer(3),
                           static_cast<int>(row.integer(4)),
                           static_cast<int>(row.integer(5))};
}

void GroupInviteCodes::countUse(const QString &codeHash)
{
    // The addition happens inside the database, so the count does not depend on a value read
    // earlier.
    m_db.prepare("UPDATE chat_group_invite_codes SET use_count = use_count + 1 "
                 "WHERE code_hash = ?1")
        .bind(1, codeHash)
        .run();
}

} // namespace orvat::standin
