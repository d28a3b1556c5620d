// The periodic check of a remote legal state: fetch the published updates,
// order them against what is known, fetch and verify the texts of releases
// that need a new answer, and store everything in one write, or nothing.
#include "app/models/legal/legal_errors.h"
#include "framework/async/shared_task.h"
#include "remote_legal_cache.h"
#include "remote_legal_state.h"

#include <QHash>

namespace orvat {

namespace {

int compareVersions(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// What a check stores for one scope key.
struct IncomingEntry
{
    QString key;
    OrderedJson entry;
    RemoteLegalUpdate head;
    bool needsAnswer; // the head becomes the key's update, with a fresh entry
};

} // namespace

// A struct of static functions befriended by RemoteLegalState. Its coroutines take the shared
// pointer by value, so the state outlives their suspensions even when its owner drops it.
struct RemoteLegalCheck
{
    using Self = std::shared_ptr<RemoteLegalState>;

    static QCoro::Task<> run(Self self)
    {
        const auto now = self->m_clock->monotonic();
        // A skipped call returns normally, without a log line. After a check at 0:00, a call at
        // 5:59 returns here and one at 6:00 goes on.
        if (self->m_disposed || self->m_checking ||
            (self->m_lastCheck && now - *self->m_lastCheck < RemoteLegalState::checkInterval)) {
            co_return;
        }
        // Both are set before the first suspension, so an overlapping call sees them, and a failed
        // check also uses up its interval.
        self->m_checking = true;
        self->m_lastCheck = now;
        try {
            auto checking = fetchAndApply(self);
            co_await std::move(checking);
        } catch (const LegalFormatError &e) {
            logFailure(self, e.message());
        } catch (const LegalStateError &e) {
            logFailure(self, e.message());
        } catch (const std::exception &e) {
            logFailure(self, QString::fromUtf8(e.what()));
        } catch (...) {
            // Nothing may escape from here: an exception would skip the reset of m_checking below,
            // and every later check would return at once.
            logFailure(self, QStringLiteral("unknown"));
        }
        self->m_checking = false;
    }

    static void logFailure(const Self &self, const QString &reason)
    {
        self->m_logger.log(QStringLiteral("orvat.legal"),
                           QStringLiteral("remote_check_failed reason=") + reason);
    }

    // The newest valid update per scope key in the published list, checked
    // against the shipped release and the heads known so far.
    static RemoteLegalState::UpdateList incomingHeads(const Self &self,
                                                      const QList<OrderedJson> &published)
    {
        const QDateTime now = self->m_clock->nowUtc();
        const LegalReleaseBinding &package = self->m_package;
        const qint64 packageVersion = package.legalVersion().value_or(0);
        RemoteLegalState::UpdateList incoming;
        QHash<QString, RemoteLegalUpdate> byVersion;
        for (const auto &element : published) {
            const auto update = RemoteLegalUpdate::parse(element, package, now);
            if (!update)
                continue;
            const QString key = update->scopeKey();
            const int againstPackage = compareVersions(update->legalVersion(), packageVersion);
            // An equal version must ask for the same consent as the shipped release. With package
            // version 5, an update 5 with other terms fails the whole check, while an update 4 is
            // just left out.
            if (againstPackage == 0 && !update->binding().sameConsentAs(package, update->scope()))
                throw LegalFormatError(QStringLiteral("Conflicting package legal version"));
            if (againstPackage < 0)
                continue;

            const QString versionKey =
                key + QLatin1Char(':') + QString::number(update->legalVersion());
            // Compares equal versions within the list even when a newer one lies between them. For
            // versions 5, 6, 5 the last 5 would be dropped as older than 6 further down, so a
            // conflict with the first 5 has to be found here.
            if (const auto seen = byVersion.constFind(versionKey);
                seen != byVersion.constEnd() &&
                !update->binding().sameConsentAs(seen->binding(), update->scope())) {
                throw LegalFormatError(QStringLiteral("Conflicting legal version"));
            }
            byVersion.insert(versionKey, *update);

            // An update already picked from this list is newer than the stored head, so it is the
            // one to beat.
            const RemoteLegalUpdate *current = RemoteLegalState::find(incoming, key);
            if (!current)
                current = RemoteLegalState::find(self->m_heads, key);
            if (current) {
                const int againstCurrent =
                    compareVersions(update->legalVersion(), current->legalVersion());
                if (againstCurrent < 0)
                    continue;
                if (againstCurrent == 0) {
                    if (update->binding().sameConsentAs(current->binding(), update->scope()))
                        continue;
                    throw LegalFormatError(QStringLiteral("Remote release mutated"));
                }
                // Version and sequence must rise together: version 8 with sequence 12 fails after
                // version 7 with sequence 12.
                if (update->sequence() <= current->sequence())
                    throw LegalFormatError(QStringLiteral("Inconsistent remote legal order"));
            }
            RemoteLegalState::put(incoming, *update);
        }
        return incoming;
    }

    // Every document text of `head`, fetched at once, then verified.
    static QCoro::Task<OrderedJson> fetchTexts(Self self, RemoteLegalUpdate head)
    {
        std::vector<std::pair<QString, SharedTask<QString>>> fetches;
        // All fetches are created before the first is awaited, so they can overlap.
        for (const auto &doc : head.binding().documents())
            fetches.emplace_back(doc.asset,
                                 SharedTask<QString>(self->m_sources.fetchDocument(doc.revision)));
        OrderedJson texts = OrderedJson::object();
        std::exception_ptr failure;
        for (auto &fetch : fetches) {
            try {
                const QString text = co_await fetch.second;
                texts[toStdString(fetch.first)] = toStdString(text);
            } catch (...) {
                // The loop goes on after a failure, so that every fetch has finished before the
                // first error is rethrown.
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        RemoteLegalCache::verifyTexts(head, &texts);
        co_return texts;
    }

    static QCoro::Task<> fetchAndApply(Self self)
    {
        auto fetching = self->m_sources.fetchUpdates();
        const QList<OrderedJson> published = co_await std::move(fetching);
        // Disposal is tested again after each fetch, because the state may be disposed while this
        // is suspended.
        if (self->m_disposed)
            co_return;
        const RemoteLegalState::UpdateList incoming = incomingHeads(self, published);

        QList<IncomingEntry> entries;
        for (const auto &[key, head] : incoming) {
            const RemoteLegalUpdate *current = RemoteLegalState::find(self->m_updates, key);
            const LegalReleaseBinding &base = current ? current->binding() : self->m_package;
            // The base is the update held for this scope, or else the shipped release. If the head
            // asks for the same consent, no new answer is needed: version 8 repeating the terms of
            // update 7 keeps 7 as manifest, with its texts and event id, and only moves the head
            // to 8.
            if (head.binding().sameConsentAs(base, head.scope())) {
                OrderedJson entry = OrderedJson::object();
                if (current) {
                    if (const OrderedJson *cached = self->entryOf(key))
                        entry = *cached;
                    entry["head"] = head.raw();
                } else {
                    // No texts are needed, since the shipped release already covers this consent;
                    // restoreFrom relies on the head_only flag to skip their verification.
                    entry["manifest"] = head.raw();
                    entry["head_only"] = true;
                }
                entries.append({key, std::move(entry), head, false});
                continue;
            }
            auto fetchingTexts = fetchTexts(self, head);
            OrderedJson texts = co_await std::move(fetchingTexts);
            if (self->m_disposed)
                co_return;
            // Starting from an empty entry drops the event id of the former update, so the new
            // terms count as unanswered.
            OrderedJson entry = OrderedJson::object();
            entry["manifest"] = head.raw();
            entry["texts"] = std::move(texts);
            entries.append({key, std::move(entry), head, true});
        }
        if (self->m_disposed || entries.isEmpty())
            co_return;
        // The downloads stay outside the queue, so that they do not hold up other writes; only the
        // final step is queued.
        auto applying = self->m_queue.enqueue([self, entries] { return apply(self, entries); });
        co_await std::move(applying);
    }

    static QCoro::Task<> apply(Self self, QList<IncomingEntry> entries)
    {
        if (self->m_disposed)
            co_return;
        // The copy is taken inside the queue, so it contains the writes queued earlier, and no
        // queued write can come between it and the assignment below.
        OrderedJson next = self->m_cache;
        for (auto &incoming : entries) {
            // Answers given while the texts were fetched must survive.
            if (!incoming.needsAnswer && RemoteLegalState::find(self->m_updates, incoming.key)) {
                OrderedJson entry = OrderedJson::object();
                if (const OrderedJson *cached = self->entryOf(incoming.key))
                    entry = *cached;
                entry["head"] = incoming.head.raw();
                incoming.entry = std::move(entry);
            }
            next[toStdString(incoming.key)] = incoming.entry;
        }
        const QString text = QString::fromUtf8(toJsonBytes(next));
        auto writing = self->m_sources.writeCache(text);
        // A failed write throws here, before m_cache, m_heads or m_updates change.
        co_await std::move(writing);
        self->m_cache = std::move(next);
        for (const auto &incoming : entries) {
            RemoteLegalState::put(self->m_heads, incoming.head);
            // Where no answer is needed, m_updates keeps the update whose texts and answer are
            // stored, and just the head advances.
            if (incoming.needsAnswer)
                RemoteLegalState::put(self->m_updates, incoming.head);
        }
        self->notify();
    }
};

QCoro::Task<> RemoteLegalState::check()
{
    return RemoteLegalCheck::run(shared_from_this());
}

} // namespace orvat
