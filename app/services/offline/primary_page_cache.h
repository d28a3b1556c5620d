#pragma once

#include "app/api/client/display_cache_loader.h"
#include "display_cache_storage.h"
#include "display_memory_layer.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvat {

enum class DisplayCacheMode { Enabled, Disabled };
// Whether revalidate() also refreshes visible views fetched 30 seconds ago or more.
enum class ExpiredViews { Skip, Include };

// The last answers of the main pages' list and summary requests, sealed per
// account in the preferences, so a page shows its previous content at once and
// refreshes it in the background. It also tracks which views are on screen,
// which sections show stale content and which loads failed; `changed` fires
// (on a later turn) when any of that moves, and `changes` carries the sections
// whose visible content was refreshed in the background.
//
// Built disabled, every operation acts as if no account were configured: loads
// go straight to the network and nothing is read, stored or reported.
class PrimaryPageCache final : public QObject,
                               public DisplayCacheLoader,
                               public std::enable_shared_from_this<PrimaryPageCache>
{
    Q_OBJECT
    struct Token
    {
    };

public:
    struct Services
    {
        Preferences preferences;
        SecureStore secureStore;
        std::shared_ptr<Clock> clock;
        Logger logger;
        QString environmentScope; // DisplayCacheNames::environmentScope
    };

    static std::shared_ptr<PrimaryPageCache> create(DisplayCacheMode mode, Services services);
    PrimaryPageCache(Token, DisplayCacheMode mode, Services services);
    ~PrimaryPageCache() override;

    bool isEnabled() const { return m_mode == DisplayCacheMode::Enabled; }

    // Switches to the account's scope (none for an empty id). A different scope
    // or epoch drops every in-memory table and deletes the previous scope's
    // stored entries and key in the background.
    void configure(const std::optional<QString> &accountId, qint64 epoch);
    bool isCurrent(const QString &scope, qint64 epoch) const;
    std::optional<QString> scope() const { return m_scope; }
    qint64 epoch() const { return m_epoch; }
    bool isActive() const override;

    // Stale-while-revalidate: a usable stored copy is returned at once (and
    // refreshed in the background unless fetched in the last 30 seconds);
    // otherwise the answer is fetched, once however many loads wait for it.
    // Fails with ApiException cancelled "账号已切换" when the account or
    // epoch changes meanwhile.
    QCoro::Task<Json> load(QString viewKey, QString section, Fetch fetch, Check check, QString view,
                           FailureNotice notice, StoredCopies copies) override;

    template <typename Decoder>
    using Decoded = std::decay_t<std::invoke_result_t<Decoder &, const Json &>>;
    // load() for callers with a decoder; `view` defaults to the section.
    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> loadDecoded(QString viewKey, QString section, Fetch fetch,
                                              Decoder decoder, QString view = {},
                                              FailureNotice notice = FailureNotice::Notify,
                                              StoredCopies stored = StoredCopies::Serve)
    {
        Check check = [decoder](const Json &data) mutable { (void)decoder(data); };
        return decodeLoaded<Decoded<Decoder>>(load(std::move(viewKey), std::move(section),
                                                   std::move(fetch), std::move(check),
                                                   std::move(view), notice, stored),
                                              std::move(decoder));
    }

    // The data for `viewKey` from memory or storage; nothing when inactive.
    QCoro::Task<std::optional<Json>> read(QString viewKey);
    // Seals and stores `data` when (scope, epoch) is still the current one.
    QCoro::Task<> write(QString viewKey, Json data, QString scope, qint64 epoch);
    // write() under the current scope; every failure is only logged.
    QCoro::Task<> remember(QString viewKey, Json value);
    // Stores {"allowed": false} for the key; when that fails, clears the scope.
    QCoro::Task<> revokeReadGate(QString viewKey);
    QCoro::Task<> clearScope(QString scope);
    QCoro::Task<> clearAccount(QString accountId);

    // The sub-view of `section` on screen (an empty view is the section).
    void showView(const QString &section, const QString &view = {});
    QString visibleView(const QString &section) const;
    // Refreshes the section's stale visible views, three at a time.
    QCoro::Task<> revalidate(QString section, ExpiredViews expired = ExpiredViews::Skip);
    QSet<QString> staleSections() const;
    Stream<QString> changes() const { return m_changes.stream(); }
    bool hasVisibleFailure(const QString &section) const;
    // True once per failure notice: the caller shows it.
    bool takeFailureNotice(const QString &section);

    // Runs `action` for a pull-to-refresh: it gets StoredCopies::Skip to hand
    // to the loads it makes, so those (and only those) skip stored copies.
    template <typename T>
    QCoro::Task<T> withFreshReads(std::function<QCoro::Task<T>(StoredCopies)> action)
    {
        return action(StoredCopies::Skip);
    }

    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

private:
    struct Revalidator
    {
        Fetch fetch;
        Check check;
    };
    struct KeyRecord
    {
        QString section;
        QString view;
        FailureNotice notice = FailureNotice::Notify;
        std::optional<std::chrono::nanoseconds> fetchedAt; // monotonic, this run
        std::optional<Revalidator> revalidator;
        int freshReads = 0;
    };
    struct FailureRecord
    {
        FailureNotice notice;
        bool showNotice;
        QString section;
        QString view;
    };
    enum class Automatic { Yes, No };

    template <typename T, typename Decoder>
    static QCoro::Task<T> decodeLoaded(QCoro::Task<Json> pending, Decoder decoder)
    {
        const Json data = co_await std::move(pending);
        co_return decoder(data);
    }

    using Self = std::shared_ptr<PrimaryPageCache>;
    static QCoro::Task<Json> runLoad(Self self, QString key, QString section, Fetch fetch,
                                     Check check, QString view, FailureNotice notice,
                                     StoredCopies copies);
    static QCoro::Task<std::optional<Json>> runRead(Self self, QString key);
    static QCoro::Task<Json> sharedFetch(Self self, QString key, Fetch fetch, Check check,
                                         QString scope, qint64 epoch);
    static QCoro::Task<Json> runFetch(Self self, QString key, Fetch fetch, Check check,
                                      QString scope, qint64 epoch);
    static QCoro::Task<> runRevalidator(Self self, QString key);
    static QCoro::Task<> runRefresh(Self self, QString key, Revalidator revalidator, QString scope,
                                    qint64 epoch);
    static QCoro::Task<> runRevalidate(Self self, QString section, ExpiredViews expired);
    static QCoro::Task<> dropAfterLastingFailure(Self self, QString key, QString scope,
                                                 qint64 epoch);
    static QCoro::Task<> runRemember(Self self, QString key, Json value);
    static QCoro::Task<> runRevokeReadGate(Self self, QString key);

    // Storage operations, each appended to the one serial queue.
    QCoro::Task<std::optional<Json>> queuedRead(QString key, QString scope, qint64 epoch);
    QCoro::Task<DisplayCacheStorage::WriteOutcome> queuedWrite(QString key, QByteArray dataJson,
                                                               QString scope, qint64 epoch);
    QCoro::Task<> queuedRemove(QString key, QString scope, qint64 epoch);

    KeyRecord &record(const QString &key);
    bool isQueryVisible(const QString &key) const;
    bool markStale(const QString &key, const QString &section);
    void unmarkStale(const QString &key);
    void clearFailure(const QString &key);
    void recordFailure(std::exception_ptr error, const QString &key, Automatic automatic,
                       const QString &scope, qint64 epoch);
    void endFreshRead(const QString &key, const QString &scope, qint64 epoch);
    std::chrono::nanoseconds ageOf(std::chrono::nanoseconds fetchedAt) const;
    void resetTables();
    void notifyListeners();
    const Logger &logger() const { return m_storage.logger(); }

    DisplayCacheMode m_mode;
    DisplayCacheStorage m_storage;
    QString m_environmentScope;
    SerialQueue m_serial;
    StreamController<QString> m_changes;
    DisplayMemoryLayer m_memory;

    QHash<QString, KeyRecord> m_keys;
    std::vector<QString> m_keyOrder; // first-seen order of m_keys
    QHash<QString, QString> m_visibleViews;
    std::vector<std::pair<QString, QString>> m_staleKeys; // (key, section), marking order
    QHash<QString, FailureRecord> m_failures;
    bool m_noticeShown = false;
    QHash<QString, SharedTask<Json>> m_fetches;
    QHash<QString, SharedTask<>> m_refreshes;

    std::optional<QString> m_scope;
    qint64 m_epoch = 0;
    bool m_disposed = false;
    bool m_notifyPending = false;
};

} // namespace orvat
