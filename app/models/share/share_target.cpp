/*
 * Reads both members as text first, so an id of 42 and one of "42" give the same target.
 */
#include "share_target.h"

#include "share_json_text.h"

namespace orvat {

ShareTarget ShareTarget::fromJson(const Json &json)
{
    ShareTarget target;
    target.type = sharejson::plainText(json, "type").value_or(QString());
    target.id = sharejson::integerOrZero(sharejson::plainText(json, "id"));
    return target;
}

} // namespace orvat
