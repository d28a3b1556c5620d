#pragma once

#include "app/models/appearance/appearance_command.h"
#include "app/models/appearance/appearance_operation.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class NetworkClient;

// The signed-in user's appearance on the REST service: the snapshot, the one
// command endpoint and the outcome of a command. No state, no retries; the
// client's ApiExceptions pass through unchanged.
class AppearanceRepository
{
public:
    virtual ~AppearanceRepository() = default;

    // GET "/membership/appearance/v2".
    virtual QCoro::Task<AppearanceSnapshot> load() = 0;
    // POST "/membership/appearance/v2/commands"; the operation id in the body
    // is what makes a resend harmless.
    virtual QCoro::Task<AppearanceOperation> submit(AppearanceCommand command) = 0;
    // GET "/membership/operations/v2/{id}".
    virtual QCoro::Task<AppearanceOperation> readOperation(QString operationId) = 0;
};

class NetworkAppearanceRepository final : public AppearanceRepository
{
public:
    explicit NetworkAppearanceRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<AppearanceSnapshot> load() override;
    QCoro::Task<AppearanceOperation> submit(AppearanceCommand command) override;
    QCoro::Task<AppearanceOperation> readOperation(QString operationId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<AppearanceRepository> makeAppearanceRepository(Ref &ref);
inline const Provider<std::shared_ptr<AppearanceRepository>>
    appearanceRepositoryProvider(makeAppearanceRepository);

} // namespace orvat
