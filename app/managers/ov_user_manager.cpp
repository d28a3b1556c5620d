/*
 * Keeps users by id in memory, with a separate id saying which one is current. A change is merged,
 * put in memory and announced first; its write to the store is queued afterwards. The change
 * counter rises with each accepted change and each restore, which lets a slow load notice that it
 * has been overtaken.
 */
#include "ov_user_manager.h"

#include <QPointer>

namespace orvat {

namespace {
QCoro::Task<> completed()
{
    co_return;
}
} // namespace

OVUserManager::OVUserManager(std::shared_ptr<OVUserPersistence> persistence, QObject *parent)
    : QObject(parent)
    , m_persistence(std::move(persistence))
{}

// Also empty when the id is known but its user is not held yet, as while restoreUser is loading.
std::optional<OVUser> OVUserManager::currentUser() const
{
    if (!m_currentUserId)
        return std::nullopt;
    const auto it = m_users.constFind(*m_currentUserId);
    if (it == m_users.cend())
        return std::nullopt;
    return *it;
}

bool OVUserManager::canCreateChatGroup() const
{
    const std::optional<OVUser> user = currentUser();
    return user && user->canCreateChatGroup();
}

// Not a coroutine itself: memory is updated and changed() sent before it returns, so the returned
// task stands for the store write alone.
QCoro::Task<> OVUserManager::cacheLoginUser(const OVUser &user)
{
    const OVUser merged = preserveNewerProfile(user);
    ++m_changeCounter;
    m_currentUserId = merged.id();
    keep(merged);
    emit changed();
    return queueSave(merged);
}

QCoro::Task<> OVUserManager::updateUser(const OVUser &user)
{
    // No current user with a counter above 0 means one was cleared, or a restore came without an
    // id. A late refresh must not bring a user back then; at 0 nothing has happened yet and the
    // first user is accepted.
    if (!m_currentUserId && m_changeCounter > 0)
        return completed();
    if (m_currentUserId && *m_currentUserId != user.id())
        return completed();
    const OVUser merged = preserveNewerProfile(user);
    ++m_changeCounter;
    keep(merged);
    if (!m_currentUserId)
        m_currentUserId = merged.id();
    emit changed();
    return queueSave(merged);
}

QCoro::Task<> OVUserManager::clearUser(const QString &userId)
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return completed();
    // Raising the counter also makes a restore still loading drop its result.
    ++m_changeCounter;
    m_users.remove(id);
    if (m_currentUserId == id)
        m_currentUserId.reset();
    emit changed();
    return queueRemoval(id);
}

QCoro::Task<> OVUserManager::restoreUser(std::optional<QString> userId)
{
    const QString id = userId ? userId->trimmed() : QString();
    // Remembers this restore's turn. If it takes 1 and an updateUser during the load makes the
    // counter 2, the stored copy is discarded on return.
    const qint64 counter = ++m_changeCounter;
    if (id.isEmpty()) {
        m_currentUserId.reset();
        emit changed();
        co_return;
    }
    // Set before loading, so updateUser already accepts a fresh copy of this user in the meantime.
    m_currentUserId = id;
    emit changed();

    const QPointer<OVUserManager> self(this);
    const std::shared_ptr<OVUserPersistence> persistence = m_persistence;
    const std::optional<OVUser> stored = co_await persistence->load(id);
    // The manager may be destroyed during the load, so self is tested before any member is
    // touched.
    if (!self || m_changeCounter != counter || m_currentUserId != id)
        co_return;
    if (stored)
        keep(preserveNewerProfile(*stored));
    else
        m_users.remove(id);
    emit changed();
}

OVUser OVUserManager::preserveNewerProfile(const OVUser &incoming) const
{
    const auto held = m_users.constFind(incoming.id());
    // With version 5 held and 3 incoming, the name, avatar and version stay from the held user and
    // the rest comes from the incoming one. Equal versions take the incoming user whole.
    if (held == m_users.cend() || held->profileVersion() <= incoming.profileVersion())
        return incoming;
    return incoming.copyWith({
        .nickname = held->nickname(),
        .avatarAssetId = held->avatarAssetId(),
        .avatarUrl = held->avatarUrl(),
        .profileVersion = held->profileVersion(),
    });
}

void OVUserManager::keep(const OVUser &user)
{
    m_users.insert(user.id(), user);
}

QCoro::Task<> OVUserManager::queueSave(const OVUser &user)
{
    // The work may run after this call has returned, so it captures the store and the user by
    // value.
    return m_persistenceQueue.enqueue(
        [persistence = m_persistence, user] { return persistence->save(user); });
}

// Shares the queue with saves: a removal asked for after a save runs after it, so the save cannot
// bring the copy back.
QCoro::Task<> OVUserManager::queueRemoval(const QString &userId)
{
    return m_persistenceQueue.enqueue(
        [persistence = m_persistence, userId] { return persistence->remove(userId); });
}

} // namespace orvat
