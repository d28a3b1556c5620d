/*
 * Builds interest categories and their options from JSON, leaving missing members as empty texts
 * and dropping unusable interests on the way.
 */
#include "interest_category.h"

namespace orvat {

namespace {

QString memberText(const Json &json, const char *key)
{
    if (!json.is_object())
        return {};
    const auto it = json.find(key);
    return it == json.end() ? QString() : jsonValueText(*it);
}

} // namespace

InterestOption InterestOption::fromJson(const Json &json)
{
    return {memberText(json, "id"), memberText(json, "name")};
}

InterestCategory InterestCategory::fromJson(const Json &json)
{
    InterestCategory category{memberText(json, "code"), memberText(json, "name"), {}};
    if (!json.is_object())
        return category;
    const auto list = json.find("interests");
    // The category still goes back with its code and name, so the caller gets an empty list and no
    // error.
    if (list == json.end() || !list->is_array())
        return category;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        InterestOption option = InterestOption::fromJson(element);
        // Tested after conversion, so an id given as "" is dropped just like a missing one.
        if (!option.id.isEmpty() && !option.name.isEmpty())
            category.interests.append(std::move(option));
    }
    return category;
}

} // namespace orvat
