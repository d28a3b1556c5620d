#pragma once

#include "feedback_repository.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The feedback repository over the shared REST client.
std::shared_ptr<FeedbackRepository> makeFeedbackRepository(Ref &ref);
inline const Provider<std::shared_ptr<FeedbackRepository>>
    feedbackRepositoryProvider(makeFeedbackRepository);

} // namespace orvat
