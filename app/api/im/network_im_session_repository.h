#pragma once

#include "app/api/client/network_client.h"
#include "framework/async/clock.h"
#include "im_session_repository.h"

#include <memory>

namespace orvat {

// POST "/im/session" with the account's provisioning waits, a cache of the
// last good session and one request per revision shared by every caller. A
// forced refresh raises the revision, so older requests can no longer fill the
// cache and their waiters go on with the newer session. Lives for one account
// and session generation; dispose() ends it.
class NetworkImSessionRepository final : public ImSessionRepository
{
public:
    NetworkImSessionRepository(std::shared_ptr<NetworkClient> client, std::shared_ptr<Clock> clock);
    ~NetworkImSessionRepository() override;

    QCoro::Task<ImSession> createSession(ImSessionRefresh refresh) override;

    // Drops the cache; running work fails with "聊天登录会话已变更" at its next
    // check, a provisioning wait at once.
    void dispose();

    // The error of work in a disposed repository (cancelled, "聊天登录会话已变更").
    static ApiException changedSessionError();

private:
    friend struct NetworkImSessionRepositorySteps;
    struct State;
    std::shared_ptr<State> d;
};

} // namespace orvat
