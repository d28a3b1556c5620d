// Consent events left in the remote legal caches of earlier client releases:
// an event nobody owns yet belongs to the first account that signs in.
#include "app/models/legal/legal_consent_event.h"
#include "legal_consent_retry.h"

#include <QRegularExpression>

namespace orvat {

// Walks the keys in sorted order, claims the valid unowned events of each matching cache, and adds
// a cache's events to the result only once its claims are stored. A list returned on an early stop
// therefore holds no events from the cache whose write had just finished.
QCoro::Task<QList<OrderedJson>> claimHistoricalLegalConsentEvents(QString userId,
                                                                  LegalReleaseBinding inForce,
                                                                  std::function<bool()> current,
                                                                  Preferences preferences)
{
    QList<OrderedJson> collected;
    const QString currentKey = LegalRuntime::cacheKey(inForce);
    // Follows the shape LegalRuntime::cacheKey builds: for prod and macos,
    // remote_legal_prod_1.4.0_macos matches and remote_legal_test_1.4.0_macos does not. Escaping
    // keeps both names literal.
    const QRegularExpression candidate(
        QStringLiteral("\\Aremote_legal_") + QRegularExpression::escape(inForce.environment()) +
        QStringLiteral("_[A-Za-z0-9_.+-]+_") + QRegularExpression::escape(inForce.platform()) +
        QStringLiteral("\\z"));
    QStringList keys = preferences.keys();
    keys.sort();
    for (const QString &key : keys) {
        if (!current())
            co_return collected;
        if (key == currentKey || !candidate.match(key).hasMatch())
            continue;
        const auto stored = preferences.getString(key);
        if (!stored)
            continue;
        OrderedJson cache;
        try {
            cache = parseOrderedJson(stored->toUtf8());
        } catch (const JsonFormatError &) {
            continue;
        }
        if (!cache.is_object() || !cache.contains("_events") || !cache["_events"].is_array())
            continue;

        OrderedJson events = cache["_events"];
        QList<OrderedJson> kept;
        bool claimed = false;
        for (auto &event : events) {
            // An invalid event is left out of the result but stays in the array, so writing the
            // cache back does not delete it.
            if (!isValidLegalConsentEvent(event, inForce.environment()))
                continue;
            const auto owner = event.find("account_id");
            if (owner != event.end() && toQString(owner->get<std::string>()) != userId)
                continue;
            if (owner == event.end()) {
                event["account_id"] = toStdString(userId);
                claimed = true;
            }
            kept.append(event);
        }
        if (claimed) {
            cache["_events"] = events;
            auto writing = preferences.setString(key, QString::fromUtf8(toJsonBytes(cache)));
            // A failed write drops this cache's events from the result, the already owned ones
            // too; a later call reads the cache afresh.
            if (!co_await std::move(writing))
                kept.clear();
            // The claim is already stored here, so a later call for the same account finds these
            // events by their owner.
            if (!current())
                co_return collected;
        }
        collected += kept;
    }
    co_return collected;
}

} // namespace orvat
