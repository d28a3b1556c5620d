#pragma once

#include "paged_list_source.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <algorithm>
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
    // Rows that kept their place are matched by place and only the others by
    // key, so a page appended to a long list costs its own rows. Of rows that
    // share a key the first shows. A caller that knows its first `unchanged`
    // rows are those of the last call saves comparing them.
    //
    // The page shares its storage with the one before it up to the first row
    // that changed, so the list after it takes an appended page as one.
    void setRows(const std::vector<Row> &rows, std::size_t unchanged = 0)
    {
        const ChunkedList<std::shared_ptr<const Row>> &before = m_held;
        unchanged = std::min({unchanged, rows.size(), before.size()});
        std::size_t inPlace = unchanged;
        while (inPlace < rows.size() && inPlace < before.size() &&
               before[inPlace]->key == rows[inPlace].key)
            ++inPlace;
        std::size_t same = unchanged; // rows kept as they are
        while (same < inPlace && *before[same] == rows[same])
            ++same;

        ChunkedList<std::shared_ptr<const Row>> held = before;
        held.truncate(same);
        PagedListEntries entries = m_entries;
        entries.truncate(same);
        held.reserve(rows.size());
        entries.reserve(rows.size());
        QSet<QString> placed; // keys past the rows kept in place
        for (std::size_t i = same; i < rows.size(); ++i) {
            const Row &row = rows[i];
            std::shared_ptr<const Row> kept;
            if (i < inPlace) {
                kept = before[i];
            } else {
                const auto it = m_byKey.constFind(row.key);
                // The keys of the rows kept in place are unique already.
                if (placed.contains(row.key) || (it != m_byKey.constEnd() && it->at < inPlace))
                    continue;
                placed.insert(row.key);
                if (it != m_byKey.constEnd())
                    kept = it->row;
            }
            if (!kept || !(*kept == row)) {
                kept = std::make_shared<const Row>(row);
                if (i < inPlace)
                    m_byKey.insert(kept->key, {kept, i});
            }
            entries.push_back({kept->key, kept.get()});
            held.push_back(std::move(kept));
        }
        for (std::size_t i = inPlace; i < before.size(); ++i)
            m_byKey.remove(before[i]->key);
        for (std::size_t i = inPlace; i < held.size(); ++i)
            m_byKey.insert(held[i]->key, {held[i], i});

        PagedListPage page;
        page.entries = entries;
        page.storage = std::make_shared<const ChunkedList<std::shared_ptr<const Row>>>(held);
        page.keysUnique = true;
        m_held = std::move(held);
        m_entries = std::move(entries);
        publish(std::move(page));
    }

    const std::type_info &itemType() const override { return typeid(Row); }

private:
    struct Held
    {
        std::shared_ptr<const Row> row;
        std::size_t at = 0; // its place in m_held
    };

    ChunkedList<std::shared_ptr<const Row>> m_held; // the rows of the last page
    PagedListEntries m_entries;                     // its entries
    QHash<QString, Held> m_byKey;                   // the rows of m_held
};

} // namespace orvat
