#pragma once

#include "app/core/json/api_decoders.h"
#include "feed_json_readers.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One page of a cursor-paged list: the one list envelope of the service.
template <typename T> struct CursorPage
{
    QList<T> items;
    // Callers trim it before use.
    std::optional<QString> nextCursor;
    bool hasMore = false;
    // Only comment pages carry it (the post's total comment count).
    std::optional<qint64> commentCount;

    // Decoded leniently from the envelope's `data` (an object, else
    // FormatException): `items`, else `list` (read only when the first is
    // absent or null); a non-list gives no items, elements that are no
    // objects are skipped and the others go through `decodeItem`, whose
    // failure fails the page. `next_cursor`/`nextCursor` as text (none when
    // empty), `has_more`/`hasMore` true for true, 1 or "1",
    // `comment_count`/`commentCount` an integer or nothing.
    template <typename Decoder> static CursorPage fromJson(const Json &data, Decoder &&decodeItem)
    {
        const Json &object = ApiDecoders::object(data);
        CursorPage page;
        if (const Json *items = feedjson::either(object, "items", "list");
            items && items->is_array()) {
            for (const Json &element : *items) {
                if (element.is_object())
                    page.items.append(decodeItem(element));
            }
        }
        page.nextCursor =
            feedjson::readStringOrNull(feedjson::either(object, "next_cursor", "nextCursor"));
        page.hasMore = feedjson::readBool(feedjson::either(object, "has_more", "hasMore"));
        page.commentCount =
            feedjson::readNullableInt(feedjson::either(object, "comment_count", "commentCount"));
        return page;
    }

    friend bool operator==(const CursorPage &, const CursorPage &) = default;
};

} // namespace orvat
