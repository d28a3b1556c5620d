#pragma once

#include "paged_list_source.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace orvat {

// The parts of RowListSource that do not depend on the row type.
class RowListSourceBase : public PagedListSource
{
public:
    void setOnReload(std::function<void()> onReload) { m_onReload = std::move(onReload); }

    void follow(const PageCursor &cursor, std::function<void()> changed) override;
    void unfollow(const PageCursor &cursor) override;
    AsyncValue<PagedListPage> page(const PageCursor &cursor) const override;
    void reload(const PageCursor &cursor) override;
    QCoro::Task<> settled(const PageCursor &cursor) override;

protected:
    void publish(PagedListPage page);

private:
    AsyncValue<PagedListPage> m_page = AsyncValue<PagedListPage>::data({});
    std::function<void()> m_changed;
    std::function<void()> m_onReload;
};

// Hands rows that the screen pages itself (a view model, a comment thread) to
// the kit's paged list as its only page, so the list never asks for a cursor
// of its own. A row equal to the one shown before under the same `key` keeps
// its object, so the list keeps its measured height. Reloading the page (a
// pull or F5) runs `onReload`. `Row` has a QString `key` and `==`.
template <typename Row> class RowListSource final : public RowListSourceBase
{
public:
    // Copies only the rows that changed: a page appended to a long list
    // costs its own rows, not the list's.
    void setRows(const std::vector<Row> &rows)
    {
        auto held = std::make_shared<std::vector<std::shared_ptr<const Row>>>();
        held->reserve(rows.size());
        QHash<QString, std::shared_ptr<const Row>> shown;
        shown.reserve(qsizetype(rows.size()));
        PagedListPage page;
        page.entries.reserve(rows.size());
        for (const Row &row : rows) {
            std::shared_ptr<const Row> kept = m_shown.value(row.key);
            if (!kept || !(*kept == row))
                kept = std::make_shared<const Row>(row);
            page.entries.push_back({kept->key, kept.get()});
            shown.insert(kept->key, kept);
            held->push_back(std::move(kept));
        }
        page.storage = held;
        m_shown = std::move(shown);
        publish(std::move(page));
    }

    const std::type_info &itemType() const override { return typeid(Row); }

private:
    QHash<QString, std::shared_ptr<const Row>> m_shown;
};

} // namespace orvat
