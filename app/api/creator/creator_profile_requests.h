#pragma once

#include "app/api/client/network_client.h"
#include "creator_profile_repository.h"

#include <memory>

// The requests behind CreatorProfileRepository, on any client: the mine
// account repository, which implements it, sends them.
namespace orvat::creatorrequests {

// GET "/me/creator-homepage".
QCoro::Task<CreatorHomepage> fetchHomepage(std::shared_ptr<NetworkClient> client);
// PATCH "/me/creator-homepage" {"intro", "featured_post_ids"}.
QCoro::Task<CreatorHomepage> updateHomepage(std::shared_ptr<NetworkClient> client, qint64 version,
                                            QList<qint64> featuredPostIds, QString intro);
// GET "/me/creator-homepage-settings".
QCoro::Task<CreatorHomepageSettings> fetchHomepageSettings(std::shared_ptr<NetworkClient> client);
// PATCH "/me/creator-homepage-settings".
QCoro::Task<CreatorHomepageSettings> updateHomepageSettings(std::shared_ptr<NetworkClient> client,
                                                            CreatorHomepageSettingsUpdate update);

// The bodies, in the order the service reads their keys.
OrderedJson homepageBody(const QList<qint64> &featuredPostIds, const QString &intro);
OrderedJson homepageSettingsBody(const CreatorHomepageSettingsUpdate &update);

} // namespace orvat::creatorrequests
