#pragma once

#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
struct UserRecord;

// What friend lists and member lists show of an account beyond its profile.
struct SocialProfile
{
    qint64 userId = 0;
    QString nicknameSortKey; // the nickname spelled for sorting ("xingheluren")
    QString publicUserCode;  // the public code others search for
    std::optional<qint64> creatorId;
};

// The accounts' social profiles. An account without a saved one has the
// default of profileOf().
class SocialProfiles
{
public:
    explicit SocialProfiles(Database &db);

    void save(const SocialProfile &profile);
    std::optional<SocialProfile> find(qint64 userId) const;
    // The saved profile, or the default: the nickname lower-cased as sort key
    // and "SV" followed by the id as public code.
    SocialProfile profileOf(const UserRecord &user) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
