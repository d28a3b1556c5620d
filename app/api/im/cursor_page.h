#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One page of a cursor-paged list.
template <typename T> struct CursorPage
{
    QList<T> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    friend bool operator==(const CursorPage &, const CursorPage &) = default;
};

} // namespace orvat
