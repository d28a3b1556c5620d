#pragma once

#include "app/models/home/home_content.h"
#include "framework/async/clock.h"
#include "framework/async/serial_queue.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The last home content an account saw, so the next start shows it at once.
class HomeContentCacheStore
{
public:
    virtual ~HomeContentCacheStore() = default;

    // Nothing for a blank id, no entry or a bad entry (which is removed): too
    // old, from the future, of another schema or account, or malformed.
    virtual QCoro::Task<std::optional<HomeContent>> read(QString accountId) = 0;
    virtual QCoro::Task<> write(QString accountId, HomeContent content) = 0;
    virtual QCoro::Task<> clearAccount(QString accountId) = 0;
};

// One preferences entry per account under "orvat_home_content_cache_v1_" + the
// trimmed id. Reads, writes and clears of every account run one after another
// in call order, so a clear at sign-out is never overtaken by an earlier
// write; a failure reaches only its own caller.
class SharedPreferencesHomeContentCacheStore final
    : public HomeContentCacheStore,
      public std::enable_shared_from_this<SharedPreferencesHomeContentCacheStore>
{
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr std::chrono::minutes kMaxAge{15};

    SharedPreferencesHomeContentCacheStore(Preferences preferences, std::shared_ptr<Clock> clock);

    QCoro::Task<std::optional<HomeContent>> read(QString accountId) override;
    QCoro::Task<> write(QString accountId, HomeContent content) override;
    QCoro::Task<> clearAccount(QString accountId) override;

    static QString entryKey(const QString &accountId);

private:
    static QCoro::Task<std::optional<HomeContent>>
    readEntry(std::shared_ptr<SharedPreferencesHomeContentCacheStore> self, QString accountId);
    static QCoro::Task<> writeEntry(std::shared_ptr<SharedPreferencesHomeContentCacheStore> self,
                                    QString accountId, HomeContent content);
    static QCoro::Task<> clearEntry(std::shared_ptr<SharedPreferencesHomeContentCacheStore> self,
                                    QString accountId);

    Preferences m_preferences;
    std::shared_ptr<Clock> m_clock;
    SerialQueue m_chain;
};

std::shared_ptr<HomeContentCacheStore> makeHomeContentCacheStore(Ref &ref);
inline const Provider<std::shared_ptr<HomeContentCacheStore>>
    homeContentCacheStoreProvider(makeHomeContentCacheStore);

// Alive for the whole run: when the session's user id (trimmed) moves from an
// account to none or another, that account's entry is cleared.
class HomeContentCacheLifecycle;
std::shared_ptr<HomeContentCacheLifecycle> makeHomeContentCacheLifecycle(Ref &ref);
inline const Provider<std::shared_ptr<HomeContentCacheLifecycle>>
    homeContentCacheLifecycleProvider(makeHomeContentCacheLifecycle);

} // namespace orvat
