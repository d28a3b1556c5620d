#pragma once

#include "framework/json/json.h"
#include "home_content.h"

#include <QDateTime>

namespace orvat {

// The service's home content, decoded leniently: malformed fields fall back,
// nothing fails. Flags take only the JSON value true and the number 1.
// `now` dates the posts' published labels.
HomeContent homeContentFromJson(const Json &data, const QDateTime &now);

HomeCategory homeCategoryFromJson(const Json &data);
HomeBanner homeBannerFromJson(const Json &data);
HomeCreator homeCreatorFromJson(const Json &data);
HomePost homePostFromJson(const Json &data, const QDateTime &now);

// The images shown when the service gives none.
QString homeDefaultAvatarAsset();
QString homeDefaultBannerAsset();

} // namespace orvat
