#pragma once

#include "bookmark_group.h"
#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

enum class BookmarkOperationState {
    notFound,   // the service never recorded the operation
    processing, // accepted or still running
    succeeded,
    rejected,
    unknown,
};

// "not_found", "accepted" and "processing", "succeeded", "rejected",
// "unknown"; anything else throws FormatException("未知的操作状态").
BookmarkOperationState bookmarkOperationStateFromApiValue(const QString &value);

// What the service says became of one command.
struct BookmarkGroupOperation
{
    QString operationId;
    QString kind; // "" when the service left it out
    BookmarkOperationState state = BookmarkOperationState::unknown;
    std::optional<BookmarkGroupsSnapshot> result; // the new groups, on success
    std::optional<QString> errorSymbol;

    // Strict: a missing id, an unknown state or a broken result throws
    // FormatException.
    static BookmarkGroupOperation fromJson(const Json &json);

    friend bool operator==(const BookmarkGroupOperation &,
                           const BookmarkGroupOperation &) = default;
};

} // namespace orvat
