/*
 * Holds the state of the search entry and keeps its history in step with the store. build() makes
 * the first state; after that each change copies the current state, alters the copy and sets it
 * whole. History operations wait for the store first and publish the list it returns, unless the
 * view model has gone or been given another store meanwhile.
 */
#include "search_view_model.h"

#include "app/api/search/search_repository.h"
#include "app/stores/search/search_history_store.h"

namespace orvat {

QCoro::Task<SearchViewState> SearchViewModel::build()
{
    m_repository = ref().watch(searchRepositoryProvider);
    m_history = ref().watch(searchHistoryStoreProvider);
    // Local copies keep both objects alive through the request, even if a rebuild replaces the
    // members. The history is read after it, so searches stored in the meantime are included.
    const std::shared_ptr<SearchRepository> repository = m_repository;
    const std::shared_ptr<SearchHistoryStore> history = m_history;
    SearchViewState state;
    state.hotKeywords = co_await repository->fetchHotKeywords();
    state.history = history->load();
    co_return state;
}

void SearchViewModel::updateQuery(QString text)
{
    const AsyncValue<SearchViewState> current = state();
    if (!current.hasValue())
        return;
    SearchViewState next = current.value();
    next.query = std::move(text);
    setValue(std::move(next));
}

QCoro::Task<> SearchViewModel::submit(QString keyword)
{
    const auto alive = lifetime();
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty() || !state().hasValue() || !m_history)
        co_return;
    const std::shared_ptr<SearchHistoryStore> history = m_history;
    QStringList stored = co_await history->add(trimmed);
    // A different store means a rebuild took place during the write, so the returned list belongs
    // to the former one. The lifetime is checked first because m_history can be read only while
    // the object lives.
    if (!alive || history != m_history)
        co_return;
    publishHistory(std::move(stored), trimmed);
}

QCoro::Task<> SearchViewModel::removeHistory(QString keyword)
{
    const auto alive = lifetime();
    if (!m_history)
        co_return;
    const std::shared_ptr<SearchHistoryStore> history = m_history;
    QStringList stored = co_await history->remove(keyword);
    if (!alive || history != m_history)
        co_return;
    publishHistory(std::move(stored), std::nullopt);
}

QCoro::Task<> SearchViewModel::clearHistory()
{
    const auto alive = lifetime();
    if (!m_history)
        co_return;
    const std::shared_ptr<SearchHistoryStore> history = m_history;
    QStringList stored = co_await history->clear();
    if (!alive || history != m_history)
        co_return;
    publishHistory(std::move(stored), std::nullopt);
}

void SearchViewModel::publishHistory(QStringList history, std::optional<QString> query)
{
    // The state is read after the write, not before it, so text typed meanwhile survives a removal
    // or a clearing. Only submit() passes a query to replace it.
    const AsyncValue<SearchViewState> current = state();
    if (!current.hasValue())
        return;
    SearchViewState next = current.value();
    next.history = std::move(history);
    if (query)
        next.query = *query;
    setValue(std::move(next));
}

} // namespace orvat
