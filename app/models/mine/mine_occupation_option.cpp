/*
 * Reads the occupation list element by element, dropping those that are not objects or lack a code
 * or a name.
 */
#include "mine_occupation_option.h"

#include "mine_json_values.h"

namespace orvat {

MineOccupationOption MineOccupationOption::fromJson(const Json &object)
{
    MineOccupationOption option;
    option.code = mine_json::textOr(object, "code", QString());
    option.name = mine_json::textOr(object, "name", QString());
    option.sortOrder = mine_json::integer(object, "sort_order");
    return option;
}

QList<MineOccupationOption> occupationOptionsFromJson(const Json &data)
{
    QList<MineOccupationOption> options;
    if (!data.is_array())
        return options;
    for (const Json &element : data) {
        if (!element.is_object())
            continue;
        MineOccupationOption option = MineOccupationOption::fromJson(element);
        // A missing or null member was read as an empty text, so this one test covers absent and
        // empty alike. The service's order is kept; sortOrder is not used to sort here.
        if (!option.code.isEmpty() && !option.name.isEmpty())
            options.append(std::move(option));
    }
    return options;
}

} // namespace orvat
