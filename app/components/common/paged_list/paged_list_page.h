#pragma once

#include "chunked_list.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvat {

// Where a page starts: none for the first page, else the cursor that the page
// before it gave.
using PageCursor = std::optional<QString>;

// One item as a paged list holds it, whatever its type: its identity and where
// it lives inside the page that owns it.
struct PagedListEntry
{
    QString key;
    const void *item = nullptr;

    bool operator==(const PagedListEntry &other) const = default;
};

// The entries of a page or of a list: copies share their storage, so a long
// list grown by a page is handed on at the cost of that page.
using PagedListEntries = ChunkedList<PagedListEntry>;

// One page as a paged list keeps it: its items in server order and the cursor
// of the page after it (none or empty: this is the last page).
struct PagedListPage
{
    std::shared_ptr<const void> storage; // owns what the entries point to
    PagedListEntries entries;
    PageCursor nextCursor;
    bool keysUnique = false; // no two entries share a key
};

// How a list reads a screen's page type: the items of a page, the cursor of
// the page after it, and the identity that keeps an item from showing twice.
template <typename Page, typename Item> struct PageReader
{
    std::function<QList<Item>(const Page &)> items;
    std::function<PageCursor(const Page &)> nextCursor;
    std::function<QString(const Item &)> key;

    PagedListPage read(const Page &page) const
    {
        auto owned = std::make_shared<const QList<Item>>(items(page));
        PagedListPage out;
        out.entries.reserve(owned->size());
        for (const Item &item : *owned)
            out.entries.push_back({key(item), &item});
        out.nextCursor = nextCursor(page);
        out.storage = std::move(owned);
        return out;
    }
};

// The reader of a cursor page envelope (`items` and `nextCursor` members): the
// next cursor is trimmed, as the service may pad it.
template <typename Page, typename KeyOf>
auto cursorPageReader(KeyOf key)
    -> PageReader<Page,
                  typename std::remove_cvref_t<decltype(std::declval<Page>().items)>::value_type>
{
    using Item = typename std::remove_cvref_t<decltype(std::declval<Page>().items)>::value_type;
    return {
        [](const Page &page) { return QList<Item>(page.items.begin(), page.items.end()); },
        [](const Page &page) -> PageCursor {
            if (!page.nextCursor)
                return std::nullopt;
            return QString(*page.nextCursor).trimmed();
        },
        std::function<QString(const Item &)>(std::move(key)),
    };
}

} // namespace orvat
