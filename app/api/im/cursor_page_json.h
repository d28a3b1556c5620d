#pragma once

#include "app/core/json/api_decoders.h"
#include "cursor_page.h"

#include <type_traits>

namespace orvat {

// A cursor page as the friend and group lists send it: `items` (or `list`),
// `next_cursor` (or `nextCursor`; text, null or absent) and `has_more` (or
// `hasMore`; a boolean, false when absent), each item through `decodeItem`.
// Anything else fails with a FormatException naming the field.
template <typename ItemDecoder>
auto decodeCursorPage(const nlohmann::json &data, ItemDecoder &&decodeItem)
    -> CursorPage<std::decay_t<std::invoke_result_t<ItemDecoder &, const nlohmann::json &>>>
{
    const auto &object = ApiDecoders::object(data);
    const auto either = [&object](const char *first, const char *second) {
        const auto found = object.find(first);
        return found != object.end() ? found : object.find(second);
    };
    const auto items = either("items", "list");
    if (items == object.end() || !items->is_array())
        throw FormatException(QStringLiteral("分页 items 格式错误"));
    const auto next = either("next_cursor", "nextCursor");
    if (next != object.end() && !next->is_null() && !next->is_string())
        throw FormatException(QStringLiteral("分页 next_cursor 格式错误"));
    const auto hasMore = either("has_more", "hasMore");
    if (hasMore != object.end() && !hasMore->is_boolean())
        throw FormatException(QStringLiteral("分页 has_more 格式错误"));

    CursorPage<std::decay_t<std::invoke_result_t<ItemDecoder &, const nlohmann::json &>>> page;
    for (const auto &item : *items)
        page.items.append(decodeItem(item));
    if (next != object.end() && next->is_string())
        page.nextCursor = QString::fromStdString(next->template get<std::string>());
    page.hasMore = hasMore != object.end() && hasMore->template get<bool>();
    return page;
}

} // namespace orvat
