#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A change of a group's roles ("admin", "member") or owner ("transfer")
// that an owner asked for: applied to the group at once, to the IM group
// when the IM side takes it. Open while "pending" or "needs_attention".
struct ManagementChange
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 requestedBy = 0;
    qint64 targetUserId = 0;
    qint64 memberVersion = 0;
    QString action;
    QString status; // "pending", "needs_attention", "completed"
    int attempts = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    bool isOpen() const
    {
        return status == QLatin1String("pending") || status == QLatin1String("needs_attention");
    }
};

// How long the IM side takes a change when nothing holds it: a change stays
// pending this long after it was made, then completes on the next read.
inline constexpr qint64 kManagementImSyncDelayMs = 2000;

// How the IM side of a group takes management changes, as the control sets
// it: "normal" (after kManagementImSyncDelayMs), "hold" (they stay pending until it is normal
// again) or "fail" (they need attention).
enum class ManagementSync { normal, hold, fail };

// The management changes of every group.
class ManagementChanges
{
public:
    explicit ManagementChanges(Database &db);

    ManagementChange add(ManagementChange change);
    std::optional<ManagementChange> find(qint64 id) const;
    // The group's latest change while it is open.
    std::optional<ManagementChange> openOf(qint64 groupId) const;
    void update(const ManagementChange &change);

    ManagementSync syncOf(qint64 groupId) const { return m_sync.value(groupId); }
    void setSync(qint64 groupId, ManagementSync sync) { m_sync.insert(groupId, sync); }

private:
    Database &m_db;
    // Not stored: lasts until the stand-in stops.
    QHash<qint64, ManagementSync> m_sync;
};

} // namespace orvat::standin
