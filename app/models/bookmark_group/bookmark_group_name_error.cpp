/*
 * Decides whether a typed group name may be saved, first by parsing it and then by comparing its
 * key with the keys of the other groups. Parse failures come back as the returned message rather
 * than as an exception.
 */
#include "bookmark_group_name_error.h"

#include "app/core/errors/format_exception.h"
#include "app/core/text/bookmark_group_name.h"

namespace orvat {

std::optional<QString> bookmarkGroupNameError(QStringView text, const QList<BookmarkGroup> &groups,
                                              const std::optional<QString> &excludingId)
{
    QString key;
    try {
        key = BookmarkGroupName::parse(text).key();
    } catch (const FormatException &error) {
        return error.message();
    }
    for (const BookmarkGroup &group : groups) {
        // Without this skip, a group renamed to a name with its present key would clash with
        // itself.
        if (excludingId && group.id == *excludingId)
            continue;
        try {
            if (BookmarkGroupName::parse(group.name).key() == key)
                return QStringLiteral("已有同名分组，请换个名称");
        } catch (const FormatException &) {
            // A stored name our rules refuse cannot clash with one they accept.
        }
    }
    return std::nullopt;
}

} // namespace orvat
