/*
 * Decodes the user's bookmark groups from the service's JSON and looks one up by id. The snapshot
 * decoder reads the fields first, where a wrong type throws, and then checks the values against
 * fixed limits and against each other. It returns only after both passes, so a caller gets a
 * complete snapshot or an exception.
 */
#include "bookmark_group.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "bookmark_json_readers.h"

#include <QSet>

namespace orvat {

using namespace bookmarkjson;

BookmarkGroup BookmarkGroup::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkGroup group;
    group.id = requiredText(object, "id");
    group.name = requiredText(object, "name");
    group.count = optionalInteger(object, "count");
    return group;
}

std::optional<BookmarkGroup> BookmarkGroupsSnapshot::group(const QString &id) const
{
    for (const BookmarkGroup &candidate : groups) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

QString BookmarkGroupsSnapshot::allViewId()
{
    return QStringLiteral("all");
}

QString BookmarkGroupsSnapshot::ungroupedViewId()
{
    return QStringLiteral("ungrouped");
}

BookmarkGroupsSnapshot BookmarkGroupsSnapshot::fromJson(const Json &json)
{
    const QString incomplete = QStringLiteral("收藏分组响应不完整，请重新读取");
    const Json &object = ApiDecoders::object(json);
    BookmarkGroupsSnapshot snapshot;

    const auto groups = object.find("groups");
    if (groups == object.end() || !groups->is_array())
        throw FormatException(QStringLiteral("列表缺失"));
    snapshot.groups = ApiDecoders::list(*groups, &BookmarkGroup::fromJson);
    snapshot.revision = requiredInteger(object, "revision");
    snapshot.groupLimit = requiredInteger(object, "group_limit");
    snapshot.canReorder = requiredBool(object, "can_reorder");
    // The notice is only checked for its type and not stored: missing, null or a string passes,
    // while a number or an object refuses the whole snapshot.
    const auto notice = object.find("management_notice");
    if (notice != object.end() && !notice->is_null() && !notice->is_string())
        throw FormatException(incomplete);
    snapshot.ungroupedCount = optionalInteger(object, "ungrouped_count");
    snapshot.totalCount = requiredInteger(object, "total_count");

    // The limit must equal the constant exactly, so an answer of 21 is refused even when it lists
    // two groups.
    if (snapshot.revision < 0 || snapshot.groupLimit != groupLimitValue ||
        snapshot.groups.size() > groupLimitValue)
        throw FormatException(incomplete);
    // Ids must be unique because group() returns the first match. With ids "a", "b", "a" the third
    // one throws.
    QSet<QString> seen;
    for (const BookmarkGroup &group : std::as_const(snapshot.groups)) {
        if (seen.contains(group.id) || group.id == allViewId() || group.id == ungroupedViewId())
            throw FormatException(incomplete);
        seen.insert(group.id);
    }
    // The total here counts groups, not bookmarks: three listed groups need a total of 3.
    if (snapshot.totalCount != snapshot.groups.size() || !snapshot.canReorder)
        throw FormatException(incomplete);
    return snapshot;
}

} // namespace orvat
