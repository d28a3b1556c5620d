/*
 * Wires the cache half of the sources to one preference and gives the network half fetchers that
 * fail, so a state can be restored without a connection.
 */
#include "preferences_legal_cache.h"

#include "app/models/legal/legal_errors.h"

namespace orvat {

namespace {

QCoro::Task<> writeCache(Preferences preferences, QString key, QString text)
{
    auto writing = preferences.setString(key, text);
    if (!co_await std::move(writing))
        throw LegalStateError(QStringLiteral("Legal cache write failed"));
}

QCoro::Task<QList<OrderedJson>> noUpdates()
{
    // The co_return below is not reached but makes this a coroutine, so the error is stored in the
    // task and thrown when it is awaited, not when the fetcher is called.
    throw LegalStateError(QStringLiteral("Local restoration only"));
    co_return {};
}

QCoro::Task<QString> noDocument(QString)
{
    throw LegalStateError(QStringLiteral("Local restoration only"));
    co_return {};
}

} // namespace

RemoteLegalSources preferencesLegalCache(Preferences preferences, QString cacheKey)
{
    RemoteLegalSources sources;
    sources.readCache = [preferences, cacheKey] { return preferences.getString(cacheKey); };
    sources.writeCache = [preferences, cacheKey](QString text) {
        return writeCache(preferences, cacheKey, std::move(text));
    };
    sources.fetchUpdates = [] { return noUpdates(); };
    sources.fetchDocument = [](QString revision) { return noDocument(std::move(revision)); };
    return sources;
}

} // namespace orvat
