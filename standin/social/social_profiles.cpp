/*
 * Stores at most one social profile per account and works out a default for accounts that have
 * none. The default is computed on each call and not saved, so it follows a changed nickname until
 * a profile is saved.
 */
#include "social_profiles.h"

#include "world/database.h"
#include "account/user_store.h"

namespace orvat::standin {

SocialProfiles::SocialProfiles(Database &db)
    : m_db(db)
{}

void SocialProfiles::save(const SocialProfile &profile)
{
    // The upsert resolves a clash on user_id only. A public_user_code held by another account
    // still breaks that column's UNIQUE constraint.
    m_db.prepare("INSERT INTO social_profiles (user_id, nickname_sort_key, public_user_code, "
                 "creator_id) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (user_id) DO UPDATE SET "
                 "nickname_sort_key = excluded.nickname_sort_key, "
                 "public_user_code = excluded.public_user_code, creator_id = excluded.creator_id")
        .bindAll(profile.userId, profile.nicknameSortKey, profile.publicUserCode, profile.creatorId)
        .run();
}

std::optional<SocialProfile> SocialProfiles::find(qint64 userId) const
{
    auto row = m_db.prepare("SELECT nickname_sort_key, public_user_code, creator_id "
                            "FROM social_profiles WHERE user_id = ?1");
    row.bind(1, userId);
    if (!row.next())
        return std::nullopt;
    return SocialProfile{userId, row.text(0), row.text(1), row.optionalInteger(2)};
}

SocialProfile SocialProfiles::profileOf(const UserRecord &user) const
{
    if (auto saved = find(user.id))
        return *saved;
    // Account 42 with the nickname "Momo" gets "momo" and "SV42"; without a nickname the sort key
    // is empty.
    return {user.id, user.nickname.value_or(QString()).toLower(),
            QStringLiteral("SV%1").arg(user.id), std::nullopt};
}

} // namespace orvat::standin
