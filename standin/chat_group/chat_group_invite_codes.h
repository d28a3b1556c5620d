#pragma once

#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// An invite code of a group; the code itself is handed out once and kept
// only as its hash.
struct GroupInviteCode
{
    QString codeHash;
    qint64 groupId = 0;
    qint64 createdByUserId = 0;
    qint64 expiresAt = 0;
    int maxUses = 0;
    int useCount = 0;

    bool isUsableAt(qint64 now) const { return expiresAt > now && useCount < maxUses; }
};

class GroupInviteCodes
{
public:
    explicit GroupInviteCodes(Database &db);

    void add(const GroupInviteCode &code, qint64 now);
    std::optional<GroupInviteCode> find(const QString &codeHash) const;
    void countUse(const QString &codeHash);

    // The hash under which a code is kept.
    static QString hashOf(const QString &code);

private:
    Database &m_db;
};

} // namespace orvat::standin
