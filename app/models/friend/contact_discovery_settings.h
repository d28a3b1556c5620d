#pragma once

#include "framework/json/json.h"

namespace orvat {

// The notice version this client shows before asking for consent.
inline constexpr qint64 kContactDiscoveryNoticeVersion = 1;

// Whether people who saved this account's phone number may find it by
// matching their address book (GET "/me/contact-discovery-settings").
struct ContactDiscoverySettings
{
    bool discoverable = false;
    bool noticeAcknowledged = false; // only the JSON true counts
    qint64 requiredNoticeVersion = 0;

    // Discoverable, acknowledged, and under the notice this client shows.
    bool effective() const
    {
        return discoverable && noticeAcknowledged &&
               requiredNoticeVersion == kContactDiscoveryNoticeVersion;
    }

    // An object whose "discoverable" is a JSON boolean, else an ApiException
    // (invalid response) "通讯录隐私设置格式错误".
    static ContactDiscoverySettings fromJson(const Json &data);

    friend bool operator==(const ContactDiscoverySettings &,
                           const ContactDiscoverySettings &) = default;
};

} // namespace orvat
