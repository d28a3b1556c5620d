#pragma once

#include "framework/state/async_value.h"
#include "paged_list_page.h"

#include <functional>
#include <qcoro/qcorotask.h>
#include <typeinfo>

namespace orvat {

// Where a paged list gets one page per cursor. Each page has the state of an
// asynchronous value: loading, a value, an error, or a reload that keeps what
// was there. The list follows the pages of the cursors it shows and lets go of
// the others, which may then be dropped.
class PagedListSource
{
public:
    virtual ~PagedListSource() = default;

    // Keeps the page of `cursor` live, loading it when it has no state yet, and
    // calls `changed` after each change of its state until unfollow().
    virtual void follow(const PageCursor &cursor, std::function<void()> changed) = 0;
    virtual void unfollow(const PageCursor &cursor) = 0;

    // The state of a followed page.
    virtual AsyncValue<PagedListPage> page(const PageCursor &cursor) const = 0;

    // Loads a followed page again; its state keeps the old value meanwhile.
    virtual void reload(const PageCursor &cursor) = 0;

    // Ends when the page's current load ends; throws its error.
    virtual QCoro::Task<> settled(const PageCursor &cursor) = 0;

    // The type of the items, so typed views can check what they read.
    virtual const std::type_info &itemType() const = 0;
};

} // namespace orvat
