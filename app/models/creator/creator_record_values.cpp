/*
 * Turns a JSON array under a key into display texts in array order, answering an empty list for
 * every other shape.
 */
#include "creator_record_values.h"

namespace orvat::creatorrecord {

QStringList texts(const Json &data, const char *key)
{
    QStringList out;
    if (!data.is_object())
        return out;
    const auto it = data.find(key);
    if (it == data.end() || !it->is_array())
        return out;
    for (const Json &element : *it)
        out.append(jsonValueText(element));
    return out;
}

} // namespace orvat::creatorrecord
