/*
 * Stores a selection in the page cache and reads it back, with a change counter shared with
 * restores under way to tell whether their result is still wanted.
 */
#include "remembered_primary_tab.h"

#include "app/services/offline/primary_page_cache.h"

namespace orvat {

RememberedPrimaryTab::RememberedPrimaryTab(std::shared_ptr<PrimaryPageCache> cache, QString scope)
    : m_state(std::make_shared<State>(State{std::move(cache), std::move(scope)}))
{}

QString RememberedPrimaryTab::key() const
{
    return QStringLiteral("selection.") + m_state->scope;
}

void RememberedPrimaryTab::touched()
{
    ++m_state->changes;
}

QCoro::Task<> RememberedPrimaryTab::select(QString value)
{
    touched();
    return m_state->cache->remember(key(), Json(value.toStdString()));
}

QCoro::Task<std::optional<QString>> RememberedPrimaryTab::restore()
{
    return restoreFrom(m_state);
}

// Holds the state by value, so a read can finish after the tab object is gone.
QCoro::Task<std::optional<QString>> RememberedPrimaryTab::restoreFrom(std::shared_ptr<State> state)
{
    // Counter, scope and epoch are taken before the read suspends; taken afterwards, they would
    // hide a change made meanwhile.
    const quint64 changes = state->changes;
    const std::optional<QString> scope = state->cache->scope();
    const qint64 epoch = state->cache->epoch();
    const QString key = QStringLiteral("selection.") + state->scope;
    const std::optional<Json> stored = co_await state->cache->read(key);
    // A restore that started at 0 changes finds 1 if select() or touched() ran during the read.
    if (state->changes != changes || !scope || !state->cache->isCurrent(*scope, epoch))
        co_return std::nullopt;
    if (!stored || !stored->is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(stored->get<std::string>());
}

} // namespace orvat
