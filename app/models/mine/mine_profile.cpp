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
    if (provinceName == cityName)
        return provinceName + QLatin1Char(' ') + districtName;
    return provinceName + QLatin1Char(' ') + cityName + QLatin1Char(' ') + districtName;
}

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
