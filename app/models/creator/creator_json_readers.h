#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The creator records read a key of an object through the content area's
// shared lenient readers (app/models/feed/feed_json_readers.h); these only
// look the key up, so a record decoder reads as its field table.
namespace orvat::creatorjson {

// The value under `key`; null when `object` is no object or lacks the key.
const Json *field(const Json &object, const char *key);

qint64 integer(const Json &object, const char *key);
std::optional<qint64> nullableInteger(const Json &object, const char *key);
bool flag(const Json &object, const char *key);
// The text form; `fallback` when absent or null. Empty text stays empty.
QString text(const Json &object, const char *key, const QString &fallback);
// As text, but nothing when absent or null.
std::optional<QString> textOrNull(const Json &object, const char *key);
// An ISO-8601 date-time; nothing when absent, empty or unparsable.
std::optional<QDateTime> dateTime(const Json &object, const char *key);
// The object under `key`; an empty object for anything else.
const Json &object(const Json &object, const char *key);

// The JSON-object entries of the array under `key`, in order, through
// `decode`; other entries are skipped, anything but an array gives none.
template <typename Decoder>
auto records(const Json &object, const char *key, Decoder &&decode)
    -> QList<std::decay_t<std::invoke_result_t<Decoder &, const Json &>>>
{
    QList<std::decay_t<std::invoke_result_t<Decoder &, const Json &>>> out;
    const Json *list = field(object, key);
    if (!list || !list->is_array())
        return out;
    for (const Json &entry : *list) {
        if (entry.is_object())
            out.append(decode(entry));
    }
    return out;
}

} // namespace orvat::creatorjson
