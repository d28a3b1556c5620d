#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

// One account of the stand-in's world.
struct UserRecord
{
    qint64 id = 0;
    QString phone;
    QString imUserId;
    QString sorvHandle;
    std::optional<QString> passwordHash;
    QString status; // "normal", or "restricted" for an account that may not sign in
    std::optional<QString> nickname;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    qint64 profileVersion = 0;
    bool onboarded = false;
    bool companionEnabled = true;
    bool companionHistoryEnabled = true;
    bool companionSalesEnabled = true;
    QString companionProviderStatus;
    qint64 createdAt = 0;

    bool isRestricted() const { return status != QLatin1String("normal"); }
    // "complete_profile" until onboarding is done, then "entry_home".
    QString nextStep() const;
};

struct UserInterest
{
    QString id;
    QString name;
};

// The accounts, their profiles and their chosen interests.
class UserStore
{
public:
    explicit UserStore(Database &db);

    std::optional<UserRecord> byId(qint64 id) const;
    std::optional<UserRecord> byPhone(const QString &phone) const;
    std::optional<UserRecord> byImUserId(const QString &imUserId) const;
    // Every account, by id.
    QList<UserRecord> all() const;

    // A new account with the next free id; its IM user id and public number
    // follow from the id.
    UserRecord create(const QString &phone, const std::optional<QString> &passwordHash, qint64 now);
    void setPassword(qint64 id, const QString &passwordHash);
    void setStatus(qint64 id, const QString &status);

    struct Onboarding
    {
        QString nickname;
        std::optional<QString> avatarAssetId;
        std::optional<QString> avatarUrl;
        QStringList interestIds;
    };
    // Saves the first profile and marks onboarding done; bumps the profile version.
    void completeOnboarding(qint64 id, const Onboarding &onboarding);

    QList<UserInterest> interestsOf(qint64 id) const;

private:
    std::optional<UserRecord> one(const char *sql, const QString &key) const;
    Database &m_db;
};

} // namespace orvat::standin
