#pragma once

#include "database.h"

#include <QList>
#include <utility>

namespace orvat::standin {

// Reads a page of at most `limit` records from `rows`, a query that asks for
// one row more so that a next page shows. `read(rows)` makes the record of the
// current row; `position(rows, record)` gives where a page after it starts,
// asked while its row is current. `Page` has `items`, `hasMore` and `next`
// (left empty without a next page).
template <typename Page, typename Read, typename Position>
Page readRowPage(Statement &rows, int limit, Read read, Position position)
{
    Page page;
    QList<qint64> next;
    while (rows.next()) {
        if (page.items.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.items.append(read(rows));
        next = position(rows, page.items.last());
    }
    if (page.hasMore)
        page.next = std::move(next);
    return page;
}

} // namespace orvat::standin
