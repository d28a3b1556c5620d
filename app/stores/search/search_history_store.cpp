/*
 * Reads and rewrites one account's search list in the preferences, keeping no copy in memory.
 * Adding and removing load the stored list, let the search history functions work out the new one
 * and pass it to store(), which writes it and returns it. Clearing goes the same way with an empty
 * list.
 */
#include "search_history_store.h"

#include "app/core/platform/platform_providers.h"
#include "app/models/search/search_history.h"
#include "app/session/session_store.h"

namespace orvat {

QString SearchHistoryStore::keyFor(const QString &accountId)
{
    return QStringLiteral("orvat_search_history_") + accountId;
}

SearchHistoryStore::SearchHistoryStore(Preferences preferences, std::optional<QString> accountId)
    : m_preferences(std::move(preferences))
{
    // A blank id counts as signed out. Trimming makes " 42 " and "42" share one key.
    if (accountId && !accountId->trimmed().isEmpty())
        m_accountId = accountId->trimmed();
}

QStringList SearchHistoryStore::load() const
{
    if (!m_accountId || !m_preferences.isOpen())
        return {};
    return m_preferences.getStringList(keyFor(*m_accountId)).value_or(QStringList());
}

QCoro::Task<QStringList> SearchHistoryStore::add(QString keyword)
{
    const QStringList held = load();
    // Signed out, `held` is already empty, so both cases can return it without writing.
    if (!m_accountId || keyword.trimmed().isEmpty())
        return settled(held);
    return store(m_preferences, keyFor(*m_accountId), searchHistoryAdding(held, keyword));
}

QCoro::Task<QStringList> SearchHistoryStore::remove(QString keyword)
{
    if (!m_accountId)
        return settled({});
    return store(m_preferences, keyFor(*m_accountId), searchHistoryRemoving(load(), keyword));
}

QCoro::Task<QStringList> SearchHistoryStore::clear()
{
    if (!m_accountId)
        return settled({});
    return store(m_preferences, keyFor(*m_accountId), {});
}

QCoro::Task<QStringList> SearchHistoryStore::settled(QStringList list)
{
    co_return list;
}

// An empty list removes the key.
QCoro::Task<QStringList> SearchHistoryStore::store(Preferences preferences, QString key,
                                                   QStringList list)
{
    // Static and working on its own copies, so a write still waiting does not need the store that
    // began it.
    if (list.isEmpty())
        co_await preferences.remove(key);
    else
        co_await preferences.setStringList(key, list);
    co_return list;
}

std::shared_ptr<SearchHistoryStore> makeSearchHistoryStore(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    return std::make_shared<SearchHistoryStore>(ref.watch(preferencesProvider), identity.userId);
}

} // namespace orvat
