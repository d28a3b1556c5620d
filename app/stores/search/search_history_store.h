#pragma once

#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The searches of one account, most recent first, without repeats, at most
// twenty, in the preferences under "orvat_search_history_" + the account id.
// Kept per account so that the next account on a shared computer never reads
// them; signed out there is no history and nothing is stored.
class SearchHistoryStore
{
public:
    static QString keyFor(const QString &accountId);

    // `accountId` none (or blank) when signed out.
    SearchHistoryStore(Preferences preferences, std::optional<QString> accountId);

    std::optional<QString> accountId() const { return m_accountId; }

    // The stored list, or none (also when the preferences are not open).
    QStringList load() const;
    // Stores the keyword (trimmed) first and returns the new list; a blank
    // keyword only returns load().
    QCoro::Task<QStringList> add(QString keyword);
    // Removes every entry equal to `keyword` and returns what is left.
    QCoro::Task<QStringList> remove(QString keyword);
    // Removes the key; returns the empty list.
    QCoro::Task<QStringList> clear();

private:
    static QCoro::Task<QStringList> settled(QStringList list);
    static QCoro::Task<QStringList> store(Preferences preferences, QString key, QStringList list);

    Preferences m_preferences;
    std::optional<QString> m_accountId;
};

// The store of the session's account, remade when the identity changes.
std::shared_ptr<SearchHistoryStore> makeSearchHistoryStore(Ref &ref);
inline const Provider<std::shared_ptr<SearchHistoryStore>> searchHistoryStoreProvider(
    makeSearchHistoryStore);

} // namespace orvat
