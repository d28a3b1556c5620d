#pragma once

#include "app/models/user/ov_user.h"
#include "framework/async/serial_queue.h"
#include "ov_user_persistence.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

namespace orvat {

// The one in-memory place that knows the signed-in user's profile, with a
// stored copy per user id so screens show the user at once after a restart.
// Every change emits changed(); stored copies are written and removed one at
// a time, in call order, and a failed write never blocks the next one.
class OVUserManager : public QObject
{
    Q_OBJECT

public:
    explicit OVUserManager(std::shared_ptr<OVUserPersistence> persistence,
                           QObject *parent = nullptr);

    std::optional<OVUser> currentUser() const;
    const std::optional<QString> &currentUserId() const { return m_currentUserId; }
    bool canCreateChatGroup() const;

    // The user the service just signed in becomes the current one. Completes
    // when its copy is stored; a failed store fails only this call.
    QCoro::Task<> cacheLoginUser(const OVUser &user);
    // A fresher copy of the current user (or the first user of the run).
    // Ignored for anyone else, and once the current user was cleared.
    QCoro::Task<> updateUser(const OVUser &user);
    // Forgets the user and removes the stored copy; a blank id does nothing.
    QCoro::Task<> clearUser(const QString &userId);
    // Makes the restored session's user current and loads its stored copy.
    // Without an id the current user is cleared. A change made while the copy
    // loads wins over it.
    QCoro::Task<> restoreUser(std::optional<QString> userId);

signals:
    void changed();

private:
    OVUser preserveNewerProfile(const OVUser &incoming) const;
    void keep(const OVUser &user);
    QCoro::Task<> queueSave(const OVUser &user);
    QCoro::Task<> queueRemoval(const QString &userId);

    std::shared_ptr<OVUserPersistence> m_persistence;
    QHash<QString, OVUser> m_users;
    std::optional<QString> m_currentUserId;
    qint64 m_changeCounter = 0;
    SerialQueue m_persistenceQueue;
};

} // namespace orvat
