/*
 * Declares the REST implementation of the push preference repository, in which the public calls
 * pass their work on to private static coroutines.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "push_preference_repository.h"

#include <memory>

namespace orvat {

class NetworkPushPreferenceRepository final : public PushPreferenceRepository
{
public:
    explicit NetworkPushPreferenceRepository(std::shared_ptr<NetworkClient> client);

    using PushPreferenceRepository::fetch;
    // Declaring this overload would hide the base's no-argument fetch(); the using declaration
    // keeps it callable on this type.
    QCoro::Task<PushPreference> fetch(std::optional<CancellationToken> cancelToken) override;
    QCoro::Task<PushPreference> update(PushPreferenceUpdate update,
                                       std::optional<CancellationToken> cancelToken) override;

private:
    // Static, with the client taken by value, so the coroutine frame owns a share of it and needs
    // no member after a suspension.
    static QCoro::Task<PushPreference> request(std::shared_ptr<NetworkClient> client,
                                               std::optional<CancellationToken> cancelToken);
    static QCoro::Task<PushPreference> send(std::shared_ptr<NetworkClient> client,
                                            nlohmann::ordered_json body, qint64 version,
                                            std::optional<CancellationToken> cancelToken);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
