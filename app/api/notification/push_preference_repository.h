#pragma once

#include "framework/state/provider.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace orvat {

// The account's push preferences as far as this build reads them: the IM
// preference synchroniser only needs the record's version to know whether
// the account's preferences changed while it ran.
struct PushPreference
{
    qint64 version = 0; // 0 when absent or not an integer

    static PushPreference fromJson(const nlohmann::json &data);

    friend bool operator==(const PushPreference &, const PushPreference &) = default;
};

class PushPreferenceRepository
{
public:
    virtual ~PushPreferenceRepository() = default;
    // GET "/me/push-preferences"; fails with ApiException.
    virtual QCoro::Task<PushPreference> fetch() = 0;
};

// Fresh for every session identity.
std::shared_ptr<PushPreferenceRepository> makePushPreferenceRepository(Ref &ref);
inline const Provider<std::shared_ptr<PushPreferenceRepository>>
    pushPreferenceRepositoryProvider(makePushPreferenceRepository);

} // namespace orvat
