#pragma once

#include "framework/async/clock.h"
#include "framework/async/serial_queue.h"
#include "framework/json/json.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// One friend-list request of one account, as the cache keys it.
struct FriendListCacheRequest
{
    qint64 accountId = 0; // positive
    QString keyword;      // trimmed; empty for the plain list
    QString cursor;       // trimmed; empty for the first page
    int limit = 0;

    // {"account_id", "keyword", "cursor", "limit"} as JSON text, in this order.
    QString signature() const;

    friend bool operator==(const FriendListCacheRequest &,
                           const FriendListCacheRequest &) = default;
};

// The last good answer to a request: the envelope's data and its entity tag.
struct FriendListCacheEntry
{
    Json data;
    std::optional<QString> entityTag;

    friend bool operator==(const FriendListCacheEntry &, const FriendListCacheEntry &) = default;
};

// Where the friend list's last good answers live, per account and request.
class FriendListCacheStore
{
public:
    virtual ~FriendListCacheStore() = default;

    // Never fails: a corrupt or foreign entry is deleted and reads as none.
    virtual QCoro::Task<std::optional<FriendListCacheEntry>>
    read(FriendListCacheRequest request) = 0;
    // These three run one after another; each failure reaches its caller.
    virtual QCoro::Task<> write(FriendListCacheRequest request, FriendListCacheEntry entry) = 0;
    virtual QCoro::Task<> remove(FriendListCacheRequest request) = 0;
    virtual QCoro::Task<> clearAccount(qint64 accountId) = 0;
};

// The cache in the key-value preferences (the user-only preferences file):
// an entry per request under "orvat_friend_list_cache_v1_<account>_<sha256 of
// the signature>", and per account an index of its entry keys, least
// recently written first, at most 128 (the oldest entry goes first).
class SharedPreferencesFriendListCacheStore final
    : public FriendListCacheStore,
      public std::enable_shared_from_this<SharedPreferencesFriendListCacheStore>
{
public:
    static constexpr int kMaxEntriesPerAccount = 128;

    SharedPreferencesFriendListCacheStore(Preferences preferences, std::shared_ptr<Clock> clock);

    QCoro::Task<std::optional<FriendListCacheEntry>> read(FriendListCacheRequest request) override;
    QCoro::Task<> write(FriendListCacheRequest request, FriendListCacheEntry entry) override;
    QCoro::Task<> remove(FriendListCacheRequest request) override;
    QCoro::Task<> clearAccount(qint64 accountId) override;

    static QString entryKey(const FriendListCacheRequest &request);
    static QString indexKey(qint64 accountId);
    static QString entryPrefix(qint64 accountId);

private:
    static QCoro::Task<std::optional<FriendListCacheEntry>>
    readEntry(std::shared_ptr<SharedPreferencesFriendListCacheStore> self,
              FriendListCacheRequest request);
    static QCoro::Task<> writeEntry(std::shared_ptr<SharedPreferencesFriendListCacheStore> self,
                                    FriendListCacheRequest request, FriendListCacheEntry entry);
    static QCoro::Task<> removeEntry(std::shared_ptr<SharedPreferencesFriendListCacheStore> self,
                                     FriendListCacheRequest request);
    static QCoro::Task<> clearEntries(std::shared_ptr<SharedPreferencesFriendListCacheStore> self,
                                      qint64 accountId);
    // The index's keys of that account (a malformed index reads empty).
    QStringList indexOf(qint64 accountId) const;

    Preferences m_preferences;
    std::shared_ptr<Clock> m_clock;
    SerialQueue m_chain;
};

// The account a cache entry belongs to: the positive `sub` claim of the
// access token, read without verification; nothing when there is none.
std::optional<qint64> friendCacheAccountIdFromAccessToken(const std::optional<QString> &token);

std::shared_ptr<FriendListCacheStore> makeFriendListCacheStore(Ref &ref);
inline const Provider<std::shared_ptr<FriendListCacheStore>>
    friendListCacheStoreProvider(makeFriendListCacheStore);

// Alive for the whole run: when the session moves from an account (by its
// token) to none or another, that account's entries are cleared.
class FriendListCacheLifecycle;
std::shared_ptr<FriendListCacheLifecycle> makeFriendListCacheLifecycle(Ref &ref);
inline const Provider<std::shared_ptr<FriendListCacheLifecycle>>
    friendListCacheLifecycleProvider(makeFriendListCacheLifecycle);

} // namespace orvat
