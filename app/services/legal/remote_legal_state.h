#pragma once

#include "app/models/legal/legal_release_binding.h"
#include "app/models/legal/remote_legal_update.h"
#include "framework/async/clock.h"
#include "framework/async/serial_queue.h"
#include "framework/json/json.h"
#include "framework/logging/logger.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where a remote legal state reads and writes, and how it reaches the network.
struct RemoteLegalSources
{
    // The stored cache text, or nothing.
    std::function<std::optional<QString>()> readCache;
    // Stores the cache text; the task fails when the write fails.
    std::function<QCoro::Task<>(QString)> writeCache;
    // The remote update objects as published.
    std::function<QCoro::Task<QList<OrderedJson>>()> fetchUpdates;
    // The HTML text of the released document `revision`.
    std::function<QCoro::Task<QString>(QString)> fetchDocument;
};

// The remote legal updates known to this installation, checked against the
// shipped release, with their verified texts and the user's answers, kept in
// one cache (a JSON object per scope key plus "_events", the consent events).
// Every write of the cache goes through one serial queue; memory changes only
// after a write succeeded. Lives on the UI thread; hold it in a shared_ptr.
class RemoteLegalState : public QObject, public std::enable_shared_from_this<RemoteLegalState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::hours checkInterval{6};

    static std::shared_ptr<RemoteLegalState> create(LegalReleaseBinding package,
                                                    RemoteLegalSources sources,
                                                    std::shared_ptr<Clock> clock,
                                                    Logger logger = {});
    ~RemoteLegalState() override;

    // Rebuilds the state from the cache. A cache that cannot be read or
    // contradicts itself or the shipped release is treated as absent (its
    // valid consent events are kept) and logged; the next check fetches again.
    QCoro::Task<> restore();

    // Fetches and applies new updates, at most once every 6 hours (also after
    // a failed check). Never fails: a failure leaves the stored state as it was.
    QCoro::Task<> check();

    // The update of a scope key ("bootstrap", "contact_match",
    // "diagnostic_feedback" or "notice").
    std::optional<RemoteLegalUpdate> forScope(const QString &scopeKey) const;
    bool accepted(const RemoteLegalUpdate &update) const;
    // The accepted update's proof for `scope`; nothing without an update,
    // LegalStateError "请先查看并同意相关协议更新" while it is not accepted.
    std::optional<OrderedJson> proof(const QString &scope) const;
    // The "bootstrap" update while it is not accepted.
    std::optional<RemoteLegalUpdate> blocking() const;
    // The update to show next.
    std::optional<RemoteLegalUpdate> pending() const;
    // All updates, in the order their scope keys were first entered.
    QList<RemoteLegalUpdate> updates() const;
    // The cached, verified text of `asset` of `update`.
    std::optional<QString> document(const RemoteLegalUpdate &update, const QString &asset) const;

    // Records the user's answer; fails with "协议已更新，请重新查看" when
    // `update` is no longer the current one of its scope key.
    QCoro::Task<> choose(RemoteLegalUpdate update, bool accept);
    // The consent events of `userId`, claiming those no account owns yet.
    QCoro::Task<QList<OrderedJson>> claimEvents(QString userId);

    std::optional<QString> accountId() const { return m_accountId; }
    void setAccountId(std::optional<QString> accountId) { m_accountId = std::move(accountId); }

    const LegalReleaseBinding &packageBinding() const { return m_package; }
    const OrderedJson &cache() const { return m_cache; }

    // Stops checks, notifications and pending applies.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

private:
    RemoteLegalState(LegalReleaseBinding package, RemoteLegalSources sources,
                     std::shared_ptr<Clock> clock, Logger logger);

    friend struct RemoteLegalCheck;
    friend struct RemoteLegalWrites;

    struct Entry
    {
        QString key;
        RemoteLegalUpdate update;
    };
    using UpdateList = QList<Entry>;

    static const RemoteLegalUpdate *find(const UpdateList &list, const QString &key);
    static void put(UpdateList &list, const RemoteLegalUpdate &update);
    const OrderedJson *entryOf(const QString &key) const;
    void notify();
    void restoreFrom(const QString &text);
    void resetCache(const OrderedJson *decoded, const QString &reason);

    LegalReleaseBinding m_package;
    RemoteLegalSources m_sources;
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
    UpdateList m_updates;
    OrderedJson m_cache = OrderedJson::object();
    UpdateList m_heads;
    std::optional<std::chrono::nanoseconds> m_lastCheck;
    bool m_checking = false;
    bool m_disposed = false;
    SerialQueue m_queue;
    std::optional<QString> m_accountId;
};

} // namespace orvat
