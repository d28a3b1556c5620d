#pragma once

#include "framework/state/provider.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class SearchHistoryStore;
class SearchRepository;

// The search entry: the service's hot keywords, the account's history and
// what the field holds.
struct SearchViewState
{
    QStringList hotKeywords;
    QStringList history;
    QString query;

    friend bool operator==(const SearchViewState &, const SearchViewState &) = default;
};

// Kept when the entry page closes: the hot keywords are read once until a
// retry invalidates it. Rebuilt for each account (its history store follows
// the session), and invalidated by the sign-out, so nothing of one account's
// searches shows under the next. Its history copy changes only through its
// own operations.
class SearchViewModel : public AsyncNotifier<SearchViewState>
{
public:
    // No effect without a state.
    void updateQuery(QString text);
    // Stores the trimmed keyword first in the history and shows it in the
    // field; nothing for a blank keyword or without a state. A failed write
    // reaches the caller.
    QCoro::Task<> submit(QString keyword);
    QCoro::Task<> removeHistory(QString keyword);
    QCoro::Task<> clearHistory();

protected:
    QCoro::Task<SearchViewState> build() override;

private:
    void publishHistory(QStringList history, std::optional<QString> query);

    std::shared_ptr<SearchRepository> m_repository;
    std::shared_ptr<SearchHistoryStore> m_history;
};

inline const AsyncNotifierProvider<SearchViewModel> searchViewModelProvider;

} // namespace orvat
