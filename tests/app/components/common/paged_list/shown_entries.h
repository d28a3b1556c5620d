#pragma once

#include "app/components/common/paged_list/orvat_paged_list_state.h"

#include <QStringList>
#include <map>

namespace orvat::test {

// The keys a paged list's state shows, in order.
inline QStringList shownKeys(const OrvatPagedListState &state)
{
    QStringList keys;
    for (const PagedListEntry &entry : state.snapshot().items)
        keys.append(entry.key);
    return keys;
}

// The object each shown key is read from.
inline std::map<QString, const void *> shownObjects(const OrvatPagedListState &state)
{
    std::map<QString, const void *> objects;
    for (const PagedListEntry &entry : state.snapshot().items)
        objects[entry.key] = entry.item;
    return objects;
}

} // namespace orvat::test
