#pragma once

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/cursor_page.h"
#include "bookmark_json_readers.h"

namespace orvat {

// The bookmark lists' own page reader, stricter than the feeds' shared one:
// `items` must be a list, `has_more` a JSON boolean, and a page that says
// there is more must say where ("分页游标缺失").
template <typename Decoder>
auto bookmarkPageFromJson(const Json &data, Decoder &&decodeItem)
    -> CursorPage<std::decay_t<std::invoke_result_t<Decoder &, const Json &>>>
{
    using Item = std::decay_t<std::invoke_result_t<Decoder &, const Json &>>;
    const Json &object = ApiDecoders::object(data);
    const auto items = object.find("items");
    if (items == object.end() || !items->is_array())
        throw FormatException(QStringLiteral("列表缺失"));
    CursorPage<Item> page;
    for (const Json &element : *items)
        page.items.append(decodeItem(element));
    page.hasMore = bookmarkjson::requiredBool(object, "has_more");
    page.nextCursor = bookmarkjson::optionalText(object, "next_cursor");
    if (page.hasMore && (!page.nextCursor || page.nextCursor->isEmpty()))
        throw FormatException(QStringLiteral("分页游标缺失"));
    return page;
}

} // namespace orvat
