/*
 * Decodes the contact discovery settings with one strict field and two forgiving ones. A reply
 * without a boolean "discoverable" is rejected as a whole, while unusable values in the other two
 * fall back to ones that keep effective() false.
 */
#include "contact_discovery_settings.h"

#include "app/core/errors/api_exception.h"
#include "app/core/json/api_decoders.h"

namespace orvat {

ContactDiscoverySettings ContactDiscoverySettings::fromJson(const Json &data)
{
    const auto discoverable = data.is_object() ? data.find("discoverable") : data.end();
    if (!data.is_object() || discoverable == data.end() || !discoverable->is_boolean())
        // Its own text, not the client's general one for an unreadable reply.
        throw ApiException(ApiExceptionType::invalidResponse,
                           QStringLiteral("通讯录隐私设置格式错误"));
    ContactDiscoverySettings settings;
    settings.discoverable = discoverable->get<bool>();
    const auto acknowledged = data.find("notice_acknowledged");
    // The number 1 and the text "true" do not count as consent; both read false.
    settings.noticeAcknowledged = acknowledged != data.end() && acknowledged->is_boolean() &&
                                  acknowledged->get<bool>();
    const auto version = data.find("required_notice_version");
    // A fraction such as 1.0 or a text leaves the version at 0, which never equals the client's
    // notice version 1.
    if (version != data.end() && version->is_number_integer())
        settings.requiredNoticeVersion = ApiDecoders::tryInteger(*version).value_or(0);
    return settings;
}

} // namespace orvat
