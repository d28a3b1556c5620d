#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// The editable parts of a profile beyond what the users table holds.
struct ProfileDetails
{
    QString bio;
    std::optional<QString> gender;
    std::optional<QString> birthday; // "yyyy-MM-dd"
    std::optional<QString> occupationCode;
    std::optional<QString> provinceCode;
    std::optional<QString> cityCode;
    std::optional<QString> districtCode;
};

struct BlockedUserRecord
{
    qint64 id = 0; // the order of the list, newest first
    qint64 blockedUserId = 0;
    qint64 createdAt = 0;
};

struct ContactDiscoveryRecord
{
    bool discoverable = true; // the default preference, in force only once acknowledged
    bool noticeAcknowledged = false;
};

// What the account settings keep per account: profile details, the last
// public-number change, the block list, post visibility, contact-discovery
// consent and the outside sign-ins bound to the account. Its own tables, so
// an older world gains them on start.
class AccountSettings
{
public:
    explicit AccountSettings(Database &db);

    ProfileDetails details(qint64 userId) const;
    void saveDetails(qint64 userId, const ProfileDetails &details);

    std::optional<qint64> lastSorvIdChange(qint64 userId) const;
    void recordSorvIdChange(qint64 userId, qint64 at);

    // True when newly blocked.
    bool block(qint64 userId, qint64 blockedUserId, qint64 now);
    // True when there was a block to lift.
    bool unblock(qint64 userId, qint64 blockedUserId);
    bool isBlocked(qint64 userId, qint64 blockedUserId) const;
    // Newest first, after the entry `afterId` (0: from the start); at most `limit`.
    QList<BlockedUserRecord> blockedBy(qint64 userId, qint64 afterId, int limit) const;

    // "public", "friends" or "private"; "public" when never set.
    QString postVisibility(qint64 userId) const;
    void setPostVisibility(qint64 userId, const QString &visibility);

    ContactDiscoveryRecord contactDiscovery(qint64 userId) const;
    void acknowledgeContactDiscovery(qint64 userId, bool discoverable);

    QStringList authProviders(qint64 userId) const;
    void bindAuthProvider(qint64 userId, const QString &provider);

    bool isEmpty() const;

private:
    Database &m_db;
};

// The settings of `world`, its tables made on first use.
AccountSettings accountSettingsOf(World &world);

} // namespace orvat::standin
