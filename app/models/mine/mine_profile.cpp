/*
 * Derives other forms from the mine records: the shared user record with its capabilities, and the
 * display name of a region. The conversions copy field by field, so a new shared field has to be
 * added here by hand.
 */
#include "mine_profile.h"

namespace orvat {

OVUserCapabilities MineCapabilities::toUserCapabilities() const
{
    OVUserCapabilities::Fields fields;
    fields.canEnterBusiness = canEnterBusiness;
    fields.canApplyCreator = canApplyCreator;
    fields.canCreateChatGroup = canCreateChatGroup;
    fields.restrictedCapabilities = restrictedCapabilities;
    return OVUserCapabilities(std::move(fields));
}

QString MineRegion::displayName() const
{
    // An absent level (a city without districts) is an empty name: left out,
    // so no doubled or trailing space shows.
    QStringList parts;
    parts.append(provinceName);
    // A province and city of the same name show once: 北京市, 北京市, 海淀区 gives "北京市 海淀区".
    if (cityName != provinceName)
        parts.append(cityName);
    parts.append(districtName);
    // A null QString equals an empty one in Qt, so this removes both.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// The creator flag comes from `verified`, not from `role`, and the phone is copied as it is,
// already masked in the profile.
OVUser ovUserFromMineProfile(const MineProfile &profile)
{
    OVUser::Fields fields;
    fields.id = profile.idText();
    fields.phoneMasked = profile.phone;
    fields.status = profile.status;
    fields.nickname = profile.nickname;
    fields.avatarAssetId = profile.avatarAssetId;
    fields.avatarUrl = profile.avatarUrl;
    fields.profileVersion = profile.profileVersion;
    fields.creator = profile.verified;
    fields.creatorId = profile.creatorId;
    fields.creatorStatus = profile.creatorStatus;
    fields.authProviders = profile.authProviders;
    fields.capabilities = profile.capabilities.toUserCapabilities();
    return OVUser(std::move(fields));
}

} // namespace orvat
