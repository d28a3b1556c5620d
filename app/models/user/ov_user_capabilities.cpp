/*
 * Reads and writes the capability flags and the list of restricted features. The JSON keys in
 * fromJson and toJson must stay the same, since a key that differs would read back as false or
 * empty without an error. The hash covers the four fields that equality compares, and OVUser's
 * hash builds on it.
 */
#include "ov_user_capabilities.h"

#include "ov_user_json_fields.h"

namespace orvat {

namespace {
constexpr char kOwner[] = "OVUserCapabilities";
}

OVUserCapabilities OVUserCapabilities::fromJson(const Json &json)
{
    using namespace ovuserjson;
    // Without this check a value that is no object would look like one with its members missing
    // and read as the defaults.
    const Json &object = requireObject(json, kOwner);
    return OVUserCapabilities({
        .canEnterBusiness = flag(object, kOwner, "can_enter_business"),
        .canApplyCreator = flag(object, kOwner, "can_apply_creator"),
        .canCreateChatGroup = flag(object, kOwner, "can_create_chat_group"),
        .restrictedCapabilities = textList(object, kOwner, "restricted_capabilities"),
    });
}

OrderedJson OVUserCapabilities::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["can_enter_business"] = m_fields.canEnterBusiness;
    json["can_apply_creator"] = m_fields.canApplyCreator;
    json["can_create_chat_group"] = m_fields.canCreateChatGroup;
    json["restricted_capabilities"] = m_fields.restrictedCapabilities;
    return json;
}

size_t qHash(const OVUserCapabilities &capabilities, size_t seed)
{
    const auto &f = capabilities.fields();
    return qHashMulti(seed, f.canEnterBusiness, f.canApplyCreator, f.canCreateChatGroup,
                      f.restrictedCapabilities);
}

} // namespace orvat
