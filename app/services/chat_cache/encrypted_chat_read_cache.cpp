/*
 * Guards an encrypted message database with an account scope, an IM binding and an epoch. Each
 * operation captures the epoch when called, queues a job, and the job opens the database on demand
 * before running its action. Changing the scope or closing raises the epoch, so jobs of the old
 * scope return their fallback instead of touching the new one. Storage jobs run one at a time, but
 * configure and close change the shared state outside the queue, which is why jobs check the epoch
 * again after a wait. Jobs are static coroutines holding a shared pointer, so the cache outlives
 * its queued work.
 */
#include "encrypted_chat_read_cache.h"

#include "app/api/im/im_session.h"
#include "chat_cache_database.h"
#include "chat_cache_digests.h"
#include "chat_cache_errors.h"
#include "chat_cache_files.h"
#include "chat_cache_key_store.h"
#include "framework/async/async_errors.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/async/with_timeout.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/base64.h"
#include "framework/json/json.h"

#include <QSet>
#include <type_traits>

namespace orvat {

namespace {

const QString kLogTag = QStringLiteral("chat.read_cache");
// The binding entry is completed with the account namespace, the key and disabled entries with the
// binding itself. The pending cleanup entry is a single list shared by all accounts, so it
// outlives the account whose cache is being destroyed.
const QString kBindingEntry = QStringLiteral("chat_read_binding_");
const QString kKeyEntry = QStringLiteral("chat_read_key_");
const QString kDisabledEntry = QStringLiteral("chat_read_disabled_");
const QString kPendingCleanupEntry = QStringLiteral("chat_read_pending_cleanup");

template <typename T> QCoro::Task<T> immediately(T value)
{
    co_return value;
}

QCoro::Task<> nothing()
{
    co_return;
}

// Runs a storage write and reports that it ran.
QCoro::Task<bool> ran(QCoro::Task<> work)
{
    co_await std::move(work);
    co_return true;
}

// Gives each conversation once, in order of first appearance: messages of A, B, A give A, B. A
// stored batch therefore announces a conversation once however many messages it holds. The
// messages must not be null.
QList<ImConversationKey> distinctKeys(const QList<ImMessagePtr> &messages)
{
    QList<ImConversationKey> keys;
    QSet<QString> seen;
    for (const ImMessagePtr &message : messages) {
        if (!seen.contains(message->conversationKey.value())) {
            seen.insert(message->conversationKey.value());
            keys.append(message->conversationKey);
        }
    }
    return keys;
}

// Lenient: what is not a list of bindings is no pending work (the folder
// paths are built only from valid bindings).
QStringList decodePending(const std::optional<QString> &stored)
{
    QStringList pending;
    if (!stored)
        return pending;
    const std::optional<Json> json = tryParseJson(stored->toUtf8());
    if (!json || !json->is_array())
        return pending;
    // Bad items are skipped one by one, so they do not hide the good ones: for a valid binding x,
    // the list x, 3, x gives just x.
    for (const Json &item : *json) {
        if (!item.is_string())
            continue;
        const QString binding = toQString(item.get<std::string>());
        if (isChatCacheBinding(binding) && !pending.contains(binding))
            pending.append(binding);
    }
    return pending;
}

} // namespace

std::shared_ptr<EncryptedChatReadCache> EncryptedChatReadCache::create(ChatReadCacheMode mode,
                                                                       Services services)
{
    // The object must be owned by a shared pointer, because configure, the queued operations and
    // close all call shared_from_this, which throws without such an owner.
    return std::make_shared<EncryptedChatReadCache>(Token{}, mode, std::move(services));
}

EncryptedChatReadCache::EncryptedChatReadCache(Token, ChatReadCacheMode mode, Services services)
    : m_mode(mode)
    , m_services(std::move(services))
{}

EncryptedChatReadCache::~EncryptedChatReadCache() = default;

// Asks for neither a binding nor an open database: bind must be able to start from here, and open
// looks up both when the first job needs them.
bool EncryptedChatReadCache::isAvailable() const
{
    return isEnabled() && m_namespace && !m_closed && !m_unavailable;
}

void EncryptedChatReadCache::failed(quint64 epoch)
{
    // A job that fails after the scope has moved on must not switch off the cache of the next
    // account. For example, a failure from epoch 4 is ignored once the epoch is 5.
    if (epoch != m_epoch)
        return;
    m_unavailable = true;
    m_services.logger.log(kLogTag, QStringLiteral("operation=storage result=unavailable"));
}

void EncryptedChatReadCache::announce(const ImConversationKey &key)
{
    if (!m_closed)
        m_changes.add(key);
}

// --- configuration -----------------------------------------------------------

void EncryptedChatReadCache::configure(const std::optional<QString> &userId, qint64 authGeneration)
{
    const QString account = userId.value_or(QString()).trimmed();
    const std::optional<QString> next =
        account.isEmpty() ? std::nullopt
                          : std::optional<QString>(chatCacheNamespace(m_services.scope, account));
    // The generation counts as part of the scope: the same account going from generation 5 to 6 is
    // a change, and its earlier cache is destroyed.
    if (next == m_namespace && authGeneration == m_authGeneration)
        return;
    const std::optional<QString> previous = m_namespace;
    // Raised before any work is queued, so jobs still waiting for the old scope become stale at
    // once, even though the cleanup runs later.
    ++m_epoch;
    m_namespace = isEnabled() ? next : std::nullopt;
    m_authGeneration = authGeneration;
    m_unavailable = false;
    // Nothing needs cleaning when there was no account, there is none now and no binding is held.
    // A first sign-in still queues the job: it has no previous account to destroy, so stored
    // messages survive a restart, but it retries unfinished cleanups.
    if (!isEnabled() || (!previous && !m_namespace && !m_binding))
        return;
    const Self self = shared_from_this();
    const quint64 epoch = m_epoch;
    spawn(
        m_queue.enqueue([self, previous, epoch] { return reconfigureJob(self, previous, epoch); }),
        QStringLiteral("chat_read_cache.configure"), m_services.logger);
}

QCoro::Task<> EncryptedChatReadCache::reconfigureJob(Self self, std::optional<QString> previous,
                                                     quint64 epoch)
{
    // Runs even when a newer configure followed: the previous account's cache
    // must go whatever comes next.
    try {
        // The binding in memory is preferred. When this run has neither bound nor opened the
        // cache, the stored entry is the way to find the previous account's folder and key.
        std::optional<QString> binding = self->m_binding;
        if (!binding && previous)
            binding = co_await self->m_services.keys->read(kBindingEntry + *previous);
        co_await forgetDatabase(self);
        // Reset before destroy, which may throw, so that a failed destruction does not leave the
        // old binding in place for the next account. The database is closed by then, before its
        // files are removed.
        self->m_binding.reset();
        if (previous && binding)
            co_await destroy(self, *previous, *binding);
        co_await retryPendingCleanup(self);
    } catch (...) {
        self->failed(epoch);
    }
}

// Captures the namespace, the binding and the epoch at the call, so a later configure cannot make
// the queued job bind the wrong account. An unusable session, or an unavailable cache, completes
// without queueing anything.
QCoro::Task<> EncryptedChatReadCache::bind(ImSession session)
{
    if (!isEnabled() || !m_namespace || m_closed || m_unavailable || !session.isUsable())
        return nothing();
    const Self self = shared_from_this();
    const QString accountNamespace = *m_namespace;
    const QString binding = chatCacheBinding(accountNamespace, session);
    const quint64 epoch = m_epoch;
    return m_queue.enqueue([self, accountNamespace, binding, epoch] {
        return bindJob(self, accountNamespace, binding, epoch);
    });
}

QCoro::Task<> EncryptedChatReadCache::bindJob(Self self, QString accountNamespace, QString binding,
                                              quint64 epoch)
{
    if (!self->isCurrent(epoch))
        co_return;
    try {
        std::optional<QString> stored = self->m_binding;
        if (!stored)
            stored = co_await self->m_services.keys->read(kBindingEntry + accountNamespace);
        if (!self->isCurrent(epoch))
            co_return;
        // A differing binding means the stored messages belong to another IM identity of this
        // account. They are destroyed before the new binding is recorded; with nothing stored,
        // there is nothing to destroy.
        if (stored && *stored != binding) {
            co_await forgetDatabase(self);
            self->m_binding.reset();
            co_await destroy(self, accountNamespace, *stored);
        }
        if (!self->isCurrent(epoch))
            co_return;
        // After a destruction `stored` still holds the old value, so this writes the new entry in
        // place of the one destroy removed. An unchanged binding skips the write.
        if (stored != binding)
            co_await self->m_services.keys->write(kBindingEntry + accountNamespace, binding);
        if (!self->isCurrent(epoch))
            co_return;
        // Set once the entry is stored, so a failed write does not leave a binding in memory that
        // a restart could not find again.
        self->m_binding = binding;
        co_await open(self, epoch);
    } catch (...) {
        self->failed(epoch);
    }
}

// Returns true with m_database set, or false when the scope has passed, no binding is known or the
// cache is disabled; storage failures throw, and the calling job turns them into unavailability.
// Jobs call it each time, and an open database makes it return at once.
QCoro::Task<bool> EncryptedChatReadCache::open(Self self, quint64 epoch)
{
    if (!self->isCurrent(epoch))
        co_return false;
    if (self->m_database)
        co_return true;
    const QString accountNamespace = *self->m_namespace;
    ChatCacheKeyStore &keys = *self->m_services.keys;

    // A read may come before bind has run in this session. The stored binding then lets the
    // earlier cache be opened without waiting for the IM identity.
    std::optional<QString> binding = self->m_binding;
    if (!binding)
        binding = co_await keys.read(kBindingEntry + accountNamespace);
    if (!binding || !self->isCurrent(epoch))
        co_return false;
    self->m_binding = binding;

    const QStringList pending = co_await readPendingCleanup(self);
    // A binding still listed is half destroyed: opening it would bring back messages that were to
    // go, and the next configure's retry would delete the files in use. Throwing keeps the cache
    // unavailable until then.
    if (pending.contains(*binding))
        throw ChatCacheStateError(QStringLiteral("Chat cache pending cleanup"));
    const std::optional<QString> disabled = co_await keys.read(kDisabledEntry + *binding);
    if (!self->isCurrent(epoch))
        co_return false;
    // Marks the cache unavailable without throwing, so later calls take their fallback at once and
    // no storage failure is logged. The entry goes away when the binding is destroyed.
    if (disabled == QStringLiteral("1")) {
        self->m_unavailable = true;
        co_return false;
    }

    std::optional<QString> keyText = co_await keys.read(kKeyEntry + *binding);
    if (!keyText) {
        // Files without their key can never be read again: start afresh.
        co_await self->m_services.files->remove(*binding);
        // The new key is stored before the files are opened. If the write fails, the exception
        // leaves before anything is encrypted with a key that would be lost.
        keyText = Base64::encode(AesGcm::generateKey());
        co_await keys.write(kKeyEntry + *binding, *keyText);
    }
    if (!self->isCurrent(epoch))
        co_return false;
    const std::optional<QByteArray> key = Base64::decode(*keyText);
    if (!key || key->size() != AesGcm::KeySize)
        throw ChatCacheStateError(QStringLiteral("Invalid chat cache key"));

    const Database database = co_await self->m_services.files->open(*binding, *key);
    // The scope may have changed while the files were opening. This database is not yet in
    // m_database, so forgetDatabase could not find it and it has to be closed here.
    if (!self->isCurrent(epoch)) {
        co_await database->close();
        co_return false;
    }
    self->m_database = database;
    co_return true;
}

QCoro::Task<> EncryptedChatReadCache::forgetDatabase(Self self)
{
    // Emptied before the close is awaited, so m_database no longer refers to the database even
    // when closing throws.
    const Database database = std::exchange(self->m_database, {});
    if (database)
        co_await database->close();
}

QCoro::Task<> EncryptedChatReadCache::destroy(Self self, QString accountNamespace, QString binding)
{
    ChatCacheKeyStore &keys = *self->m_services.keys;
    // Listed first, so a destruction cut short is finished by a later configure.
    QStringList pending = co_await readPendingCleanup(self);
    if (!pending.contains(binding))
        pending.append(binding);
    co_await savePendingCleanup(self, pending);

    // The key goes before the files, so if removing the folder fails, what stays on disk has
    // already lost its key. An exception at any of these steps leaves the binding in the pending
    // list.
    co_await keys.remove(kKeyEntry + binding);
    co_await keys.remove(kDisabledEntry + binding);
    co_await keys.remove(kBindingEntry + accountNamespace);
    co_await self->m_services.files->remove(binding);

    pending = co_await readPendingCleanup(self);
    pending.removeAll(binding);
    co_await savePendingCleanup(self, pending);
}

QCoro::Task<> EncryptedChatReadCache::retryPendingCleanup(Self self)
{
    const QStringList pending = co_await readPendingCleanup(self);
    QStringList remaining = pending;
    for (const QString &binding : pending) {
        // Caught for each binding, so one folder that cannot be removed does not keep the others
        // from being cleaned. With x and y pending and x failing, y is dropped and x is saved
        // again.
        try {
            co_await self->m_services.keys->remove(kKeyEntry + binding);
            co_await self->m_services.files->remove(binding);
            remaining.removeAll(binding);
        } catch (...) {
            // Stays listed; the next configure tries again.
        }
    }
    if (remaining != pending)
        co_await savePendingCleanup(self, remaining);
}

QCoro::Task<QStringList> EncryptedChatReadCache::readPendingCleanup(Self self)
{
    const std::optional<QString> stored =
        co_await self->m_services.keys->read(kPendingCleanupEntry);
    co_return decodePending(stored);
}

QCoro::Task<> EncryptedChatReadCache::savePendingCleanup(Self self, QStringList pending)
{
    // An empty list is stored as no entry at all, which decodePending reads back as no pending
    // work.
    if (pending.isEmpty()) {
        co_await self->m_services.keys->remove(kPendingCleanupEntry);
        co_return;
    }
    const Json list = pending;
    co_await self->m_services.keys->write(kPendingCleanupEntry,
                                          QString::fromUtf8(toJsonBytes(list)));
}

// --- queued operations -------------------------------------------------------

template <typename T>
SharedTask<T> EncryptedChatReadCache::run(T fallback, Action<T> action, quint64 epoch)
{
    // Refusing here keeps stale or unavailable calls out of the queue, so they do not wait behind
    // running storage work.
    if (!isCurrent(epoch))
        return SharedTask<T>::ready(std::move(fallback));
    const Self self = shared_from_this();
    return SharedTask<T>(m_queue.enqueue(
        [self, fallback, action, epoch] { return runJob<T>(self, fallback, action, epoch); }));
}

template <typename T>
QCoro::Task<T> EncryptedChatReadCache::runJob(Self self, T fallback, Action<T> action,
                                              quint64 epoch)
{
    // Checked again because the epoch or the availability may have changed while the job waited in
    // the queue. After one job fails, those queued behind it for the same epoch end here.
    if (!self->isCurrent(epoch))
        co_return fallback;
    try {
        const bool ready = co_await open(self, epoch);
        if (!ready || !self->isCurrent(epoch))
            co_return fallback;
        // The local copy keeps the database alive for the whole action.
        const Database database = self->m_database;
        T result = co_await action(database);
        // Work done for an account or generation that has passed is dropped.
        if (!self->isCurrent(epoch))
            co_return fallback;
        co_return result;
    } catch (...) {
        self->failed(epoch);
        co_return fallback;
    }
}

template <typename T>
QCoro::Task<T> EncryptedChatReadCache::bounded(Self self, SharedTask<T> job, quint64 epoch)
{
    try {
        // The limit runs from the call, so it covers time spent waiting behind other jobs as well
        // as the read: 1.5 seconds in the queue leave about half a second.
        T result = co_await withTimeout(job, kReadLimit, *self->m_services.clock);
        co_return result;
    } catch (const TimeoutException &) {
    }
    // A timeout switches the cache off for this epoch, so later reads return empty at once instead
    // of each waiting out the limit. If the scope has changed meanwhile, the new one is left
    // alone.
    if (epoch == self->m_epoch) {
        self->m_unavailable = true;
        self->m_services.logger.log(kLogTag, QStringLiteral("operation=read result=timeout"));
    }
    co_return T{};
}

QCoro::Task<QList<ImMessagePtr>> EncryptedChatReadCache::read(ImConversationKey key,
                                                              ImMessagePtr before, int limit)
{
    const quint64 epoch = m_epoch;
    if (!isCurrent(epoch))
        return immediately(QList<ImMessagePtr>());
    // The arguments are captured by value because the action runs later from the queue, when the
    // caller's own may be gone.
    Action<QList<ImMessagePtr>> action = [key, before, limit](Database database) {
        return database->read(key, before, limit);
    };
    return bounded(shared_from_this(), run<QList<ImMessagePtr>>({}, std::move(action), epoch),
                   epoch);
}

QCoro::Task<QList<ImGroupReadReceipt>> EncryptedChatReadCache::receipts(ImConversationKey key)
{
    const quint64 epoch = m_epoch;
    if (!isCurrent(epoch))
        return immediately(QList<ImGroupReadReceipt>());
    Action<QList<ImGroupReadReceipt>> action = [key](Database database) {
        return database->receipts(key);
    };
    return bounded(shared_from_this(), run<QList<ImGroupReadReceipt>>({}, std::move(action), epoch),
                   epoch);
}

QCoro::Task<> EncryptedChatReadCache::store(QList<ImMessagePtr> messages,
                                            std::optional<quint64> expectedEpoch)
{
    // A caller that noted an epoch earlier passes it here: messages fetched under epoch 3 are
    // dropped once the epoch is 4, rather than stored for the next account.
    const quint64 epoch = expectedEpoch.value_or(m_epoch);
    if (!isCurrent(epoch))
        return nothing();
    Action<bool> action = [messages](Database database) { return ran(database->put(messages)); };
    return announceAfter(shared_from_this(), run<bool>(false, std::move(action), epoch),
                         distinctKeys(messages), epoch);
}

QCoro::Task<> EncryptedChatReadCache::write(std::optional<ImConversationKey> announced,
                                            Action<bool> action)
{
    const quint64 epoch = m_epoch;
    if (!isCurrent(epoch))
        return nothing();
    QList<ImConversationKey> keys;
    // Without a conversation the write still runs, but nothing is announced. A recall event that
    // names no conversation takes this path.
    if (announced)
        keys.append(*announced);
    return announceAfter(shared_from_this(), run<bool>(false, std::move(action), epoch),
                         std::move(keys), epoch);
}

QCoro::Task<> EncryptedChatReadCache::announceAfter(Self self, SharedTask<bool> job,
                                                    QList<ImConversationKey> keys, quint64 epoch)
{
    const bool stored = co_await job;
    // False is the fallback, so a write that was refused, failed or went stale announces nothing.
    // Listeners hear of a conversation after its change has been written, and a read they start
    // then is queued behind it.
    if (!stored || epoch != self->m_epoch)
        co_return;
    for (const ImConversationKey &key : std::as_const(keys))
        self->announce(key);
}

QCoro::Task<> EncryptedChatReadCache::apply(ImEvent event)
{
    if (const auto *received = std::get_if<ImMessageReceived>(&event))
        return store({received->message});
    if (const auto *recalled = std::get_if<ImMessageRecalled>(&event)) {
        const QString id = recalled->providerMessageId;
        const std::optional<ImConversationKey> key = recalled->conversationKey;
        return write(key, [id, key](Database database) { return ran(database->recall(id, key)); });
    }
    if (const auto *ended = std::get_if<ImGroupAccessEnded>(&event)) {
        const ImConversationKey key{ImConversationKind::group, ended->groupId};
        // Taken at the call rather than in the job, so a wait in the queue does not shift the time
        // given to the database.
        const QDateTime now = m_services.clock->nowUtc();
        return write(key, [key, now](Database database) { return ran(database->clear(key, now)); });
    }
    if (const auto *receipt = std::get_if<ImGroupReadReceipt>(&event)) {
        const ImGroupReadReceipt counts = *receipt;
        return write(ImConversationKey{ImConversationKind::group, counts.groupId},
                     [counts](Database database) { return ran(database->groupReceipt(counts)); });
    }
    if (const auto *receipt = std::get_if<ImC2cReadReceipt>(&event)) {
        const QString peer = receipt->peerImUserId;
        const QDateTime readAt = receipt->readAt;
        return write(ImConversationKey{ImConversationKind::c2c, peer},
                     [peer, readAt](Database d) { return ran(d->peerRead(peer, readAt)); });
    }
    return nothing();
}

QCoro::Task<> EncryptedChatReadCache::clear(ImConversationKey key)
{
    const QDateTime now = m_services.clock->nowUtc();
    return write(key, [key, now](Database database) { return ran(database->clear(key, now)); });
}

QCoro::Task<> EncryptedChatReadCache::clearBefore(ImConversationKey key, QDateTime time)
{
    return write(key,
                 [key, time](Database database) { return ran(database->clearBefore(key, time)); });
}

QCoro::Task<> EncryptedChatReadCache::deleteMessage(ImConversationKey key, QString messageId)
{
    return write(key, [key, messageId](Database database) {
        return ran(database->hideMessage(key, messageId));
    });
}

void EncryptedChatReadCache::put(const QList<ImMessagePtr> &messages)
{
    // Checked first so that a disabled, closed or unavailable cache starts no background task for
    // incoming messages.
    if (isCurrent(m_epoch))
        spawn(store(messages), QStringLiteral("chat_read_cache.put"), m_services.logger);
}

void EncryptedChatReadCache::event(const ImEvent &event)
{
    if (isCurrent(m_epoch))
        spawn(apply(event), QStringLiteral("chat_read_cache.event"), m_services.logger);
}

// --- closing -----------------------------------------------------------------

QCoro::Task<> EncryptedChatReadCache::close()
{
    // Closes the door before the queued close runs: new operations are refused at once and waiting
    // jobs return their fallback. A reconfigureJob already queued does not check the epoch and
    // still finishes its destruction.
    m_closed = true;
    ++m_epoch;
    const Self self = shared_from_this();
    return closeJob(self);
}

QCoro::Task<> EncryptedChatReadCache::closeJob(Self self)
{
    // Queued rather than run directly, so the database is not closed under a job that is still
    // using it.
    QCoro::Task<> closing = self->m_queue.enqueue([self] { return forgetDatabase(self); });
    try {
        co_await std::move(closing);
    } catch (...) {
        // A database that fails to close is gone all the same.
    }
    // Ended after the queued close and also when that close failed, so listeners see the end of
    // the stream in either case.
    self->m_changes.close();
}

} // namespace orvat
