#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One of the user's own bookmark groups.
struct BookmarkGroup
{
    QString id;
    QString name;
    std::optional<qint64> count; // bookmarks in it, when the service says

    // `id` and `name` must be non-empty texts, taken as they are.
    static BookmarkGroup fromJson(const Json &json);

    friend bool operator==(const BookmarkGroup &, const BookmarkGroup &) = default;
};

// The user's groups as the service last confirmed them. Read strictly: a
// snapshot that breaks any rule is refused as a whole, never shown in part.
struct BookmarkGroupsSnapshot
{
    static constexpr int groupLimitValue = 20;

    QList<BookmarkGroup> groups; // in the user's order
    qint64 revision = 0;
    qint64 groupLimit = groupLimitValue;
    bool canReorder = true;
    std::optional<qint64> ungroupedCount;
    qint64 totalCount = 0;

    std::optional<BookmarkGroup> group(const QString &id) const;

    // The ids of the two system views, which no user group may take.
    static QString allViewId();       // "all"
    static QString ungroupedViewId(); // "ungrouped"

    // Throws FormatException: "响应 data 必须是布尔值", "必需标识或名称缺失",
    // "列表缺失", or "收藏分组响应不完整，请重新读取" for a snapshot that decodes
    // but breaks a rule (revision below 0, a limit other than 20, more than 20
    // groups, a repeated or system id, a total that is not the group count,
    // reordering not allowed).
    static BookmarkGroupsSnapshot fromJson(const Json &json);

    friend bool operator==(const BookmarkGroupsSnapshot &,
                           const BookmarkGroupsSnapshot &) = default;
};

} // namespace orvat

// The other records of the feature, so one include brings them all.
#include "bookmark_group_command.h"
#include "bookmark_group_operation.h"
#include "bookmark_relation.h"
#include "unavailable_bookmark.h"
