/*
 * Declares the home repository backed by the network client. It holds only the shared client and
 * clock, and both calls work on copies of these pointers, so they share no changing state.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "framework/async/clock.h"
#include "home_repository.h"

#include <memory>

namespace orvat {

class NetworkHomeRepository final : public HomeRepository
{
public:
    // `clock` dates the posts' published labels.
    NetworkHomeRepository(std::shared_ptr<NetworkClient> client, std::shared_ptr<Clock> clock);

    QCoro::Task<HomeContent> fetchHome(QString categoryKey) override;

    QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<Clock> m_clock;
};

} // namespace orvat
