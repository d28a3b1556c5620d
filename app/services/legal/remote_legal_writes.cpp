// The user's answers and the claiming of consent events: both rewrite the
// cache through the state's serial queue, reading it afresh when their turn
// comes.
#include "app/models/legal/legal_errors.h"
#include "framework/crypto/uuid.h"
#include "framework/time/iso_date_time.h"
#include "remote_legal_cache.h"
#include "remote_legal_state.h"

namespace orvat {

// Both operations edit copies and write the result out first. m_cache is replaced only after that
// write has succeeded, so a write that throws leaves the old cache in force. They must not
// overlap: each reads m_cache before it suspends and overwrites the whole of it afterwards, which
// would drop a change made in between.
struct RemoteLegalWrites
{
    using Self = std::shared_ptr<RemoteLegalState>;

    static QCoro::Task<> choose(Self self, RemoteLegalUpdate update, bool accept)
    {
        // The update may have been replaced or withdrawn while this call waited its turn, so the
        // answer counts only if the digest still matches the current one.
        const QString key = update.scopeKey();
        const RemoteLegalUpdate *current = RemoteLegalState::find(self->m_updates, key);
        if (!current || current->digest() != update.digest())
            throw LegalStateError(QStringLiteral("协议已更新，请重新查看"));

        // Starting from the cached entry keeps the fields that this answer does not touch.
        OrderedJson entry = OrderedJson::object();
        if (const OrderedJson *cached = self->entryOf(key))
            entry = *cached;
        const bool consents = accept && update.requiresConsent();
        if (consents) {
            // An id and time from an earlier acceptance are kept. Accepting twice therefore reuses
            // the same event_id, and the search below finds the event instead of adding a second
            // one.
            if (!RemoteLegalCache::text(entry, "event_id"))
                entry["event_id"] = toStdString(Uuid::v4());
            if (!RemoteLegalCache::text(entry, "accepted_at"))
                entry["accepted_at"] = toStdString(IsoDateTime::formatUtc(self->m_clock->nowUtc()));
        } else if (key != QLatin1String("bootstrap")) {
            // Reached on a refusal, but also when an accepted update requires no consent.
            entry["dismissed"] = true;
        }

        OrderedJson events = RemoteLegalCache::events(self->m_cache);
        if (consents) {
            const QString eventId = *RemoteLegalCache::text(entry, "event_id");
            const bool recorded =
                std::any_of(events.begin(), events.end(), [&](const OrderedJson &event) {
                    const auto proof = event.is_object() ? event.find("legal_proof") : event.end();
                    return event.is_object() && proof != event.end() &&
                           RemoteLegalCache::text(*proof, "event_id") == eventId;
                });
            if (!recorded) {
                OrderedJson event = OrderedJson::object();
                event["legal_proof"] = update.proof(eventId);
                event["scope"] = toStdString(update.scope());
                event["accepted_at"] = entry["accepted_at"];
                // Without an account the event is stored unowned, and claim() assigns it later.
                if (self->m_accountId)
                    event["account_id"] = toStdString(*self->m_accountId);
                events.push_back(std::move(event));
            }
        }

        OrderedJson next = self->m_cache;
        next[toStdString(key)] = std::move(entry);
        next["_events"] = std::move(events);
        const QString text = QString::fromUtf8(toJsonBytes(next));
        auto writing = self->m_sources.writeCache(text);
        co_await std::move(writing);
        self->m_cache = std::move(next);
        self->notify();
    }

    // Assigns the unowned events to userId, then returns those that belong to it. With one event
    // owned by A and one unowned, a claim for B returns just the second, and a later claim for C
    // returns neither.
    static QCoro::Task<QList<OrderedJson>> claim(Self self, QString userId)
    {
        OrderedJson events = RemoteLegalCache::events(self->m_cache);
        const bool allOwned = std::all_of(events.begin(), events.end(), [](const OrderedJson &e) {
            return e.is_object() && e.contains("account_id");
        });
        // An empty list counts as all owned, so nothing is written for it.
        if (!allOwned) {
            for (auto &event : events) {
                if (event.is_object() && !event.contains("account_id"))
                    event["account_id"] = toStdString(userId);
            }
            OrderedJson next = self->m_cache;
            next["_events"] = events;
            const QString text = QString::fromUtf8(toJsonBytes(next));
            auto writing = self->m_sources.writeCache(text);
            co_await std::move(writing);
            self->m_cache = std::move(next);
        }
        QList<OrderedJson> mine;
        for (const auto &event : events) {
            if (RemoteLegalCache::text(event, "account_id") == userId)
                mine.append(event);
        }
        co_return mine;
    }
};

QCoro::Task<> RemoteLegalState::choose(RemoteLegalUpdate update, bool accept)
{
    // The closure shares ownership of the state and holds its own copies of the arguments, because
    // it may run after this call has returned.
    auto self = shared_from_this();
    return m_queue.enqueue(
        [self, update, accept] { return RemoteLegalWrites::choose(self, update, accept); });
}

QCoro::Task<QList<OrderedJson>> RemoteLegalState::claimEvents(QString userId)
{
    auto self = shared_from_this();
    return m_queue.enqueue([self, userId] { return RemoteLegalWrites::claim(self, userId); });
}

} // namespace orvat
