#pragma once

#include "database.h"

#include <QList>
#include <type_traits>
#include <utility>

namespace orvat::standin {

// For a page whose caller resumes from its last record's id: no position kept.
struct NoRowPosition
{
};

// Reads a page of at most `limit` records from `rows`, a query that asks for
// one row more so that a next page shows. `read(rows)` makes the record of the
// current row. `Page` has `items` and `hasMore`; given `position(rows, record)`
// (where a page after the record starts, asked while its row is current), it
// has `next` too, left empty without a next page.
template <typename Page, typename Read, typename Position = NoRowPosition>
Page readRowPage(Statement &rows, int limit, Read read, [[maybe_unused]] Position position = {})
{
    constexpr bool positioned = !std::is_same_v<Position, NoRowPosition>;
    Page page;
    QList<qint64> next;
    while (rows.next()) {
        if (page.items.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.items.append(read(rows));
        if constexpr (positioned)
            next = position(rows, page.items.last());
    }
    if constexpr (positioned) {
        if (page.hasMore)
            page.next = std::move(next);
    }
    return page;
}

} // namespace orvat::standin
