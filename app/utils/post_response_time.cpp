/*
 * Reads a time from a JSON object by trying the "_utc" field first and the plain field second, and
 * converts whichever parses to local time.
 */
#include "post_response_time.h"

#include "framework/json/json.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {
std::optional<QDateTime> toLocal(std::optional<QDateTime> instant)
{
    if (!instant)
        return std::nullopt;
    return instant->toLocalTime();
}
} // namespace

std::optional<QDateTime> postResponseTime(const nlohmann::json &map, const std::string &key)
{
    if (!map.is_object())
        return std::nullopt;

    const auto utc = map.find(key + "_utc");
    if (utc != map.end() && utc->is_string()) {
        const QString trimmed = toQString(utc->get<std::string>()).trimmed();
        // Without a zone the text would be read as local time, so it is passed over; one that
        // fails to parse also falls through to the plain field.
        if (IsoDateTime::endsWithZoneDesignator(trimmed)) {
            if (auto parsed = toLocal(IsoDateTime::parse(trimmed)))
                return parsed;
        }
    }

    const auto plain = map.find(key);
    return toLocal(IsoDateTime::parse(plain == map.end() ? QString() : jsonValueText(*plain)));
}

} // namespace orvat
