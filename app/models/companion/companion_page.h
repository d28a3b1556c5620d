#pragma once

#include "companion_json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// A cursor page of one record type; no `nextCursor` on the last page.
template <typename T> struct CompanionPage
{
    QList<T> items;
    std::optional<QString> nextCursor;

    // `items` must be an array ("服务列表格式异常" otherwise); each element must
    // be an object and goes through `decode`, so one bad item fails the page.
    template <typename Decoder>
    static CompanionPage fromJsonWith(const Json &object, Decoder &&decode)
    {
        const Json &items = companionField(object, "items");
        if (!items.is_array())
            throw CompanionFormatException(QStringLiteral("服务列表格式异常"));
        CompanionPage page;
        page.items.reserve(qsizetype(items.size()));
        for (const Json &item : items)
            page.items.append(decode(ApiDecoders::object(item)));
        page.nextCursor = companionOptionalText(object, "next_cursor");
        return page;
    }

    // With the record's own decoder.
    static CompanionPage fromJson(const Json &object) { return fromJsonWith(object, &T::fromJson); }

    friend bool operator==(const CompanionPage &, const CompanionPage &) = default;
};

} // namespace orvat
