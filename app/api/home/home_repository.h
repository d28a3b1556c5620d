#pragma once

#include "app/models/home/home_content.h"
#include "app/models/home/home_follow_state.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The REST client of the home tab. It keeps no state; failures arrive as the
// network client's ApiException, unchanged.
class HomeRepository
{
public:
    virtual ~HomeRepository() = default;

    // GET /home: no query for "recommend", `category` = the key otherwise. The
    // answer may come through the display cache (section "home", view
    // "home:" + key). A `data` that is not an object fails with FormatException.
    virtual QCoro::Task<HomeContent> fetchHome(QString categoryKey) = 0;

    // PUT (follow) or DELETE (unfollow) /me/followed-creators/{id}, without a
    // body or an idempotency key: the call sets a state and may be repeated.
    virtual QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) = 0;
};

// On the shared network client; rebuilt whenever the client is.
std::shared_ptr<HomeRepository> makeHomeRepository(Ref &ref);
inline const Provider<std::shared_ptr<HomeRepository>> homeRepositoryProvider(makeHomeRepository);

} // namespace orvat
