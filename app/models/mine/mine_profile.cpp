#include "mine_profile.h"

namespace orvat {

OVUser ovUserFromMineProfile(const MineProfile &profile)
{
    OVUser::Fields fields;
    fields.id = profile.id;
    fields.phoneMasked = profile.phoneMasked;
    fields.status = profile.status;
    fields.nickname = profile.nickname;
    fields.avatarAssetId = profile.avatarAssetId;
    fields.avatarUrl = profile.avatarUrl;
    fields.profileVersion = profile.profileVersion;
    fields.creator = profile.creatorStatus == QLatin1String("active");
    fields.creatorId = profile.creatorId;
    fields.creatorStatus = profile.creatorStatus;
    fields.authProviders = profile.authProviders;
    fields.capabilities = profile.capabilities;
    return OVUser(std::move(fields));
}

} // namespace orvat
