#pragma once

#include "app/models/chat_group/chat_group_creation_policy.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "framework/state/provider.h"

#include <QList>

namespace orvat {

// What the create-group page starts from: every group the viewer manages
// and the service's creation limits.
struct CreateChatGroupBootstrapData
{
    QList<ChatGroupSummary> managedGroups;
    ChatGroupCreationPolicy policy;

    friend bool operator==(const CreateChatGroupBootstrapData &,
                           const CreateChatGroupBootstrapData &) = default;
};

QCoro::Task<CreateChatGroupBootstrapData> loadCreateChatGroupBootstrap(Ref ref);
inline const FutureProvider<CreateChatGroupBootstrapData>
    createChatGroupBootstrapProvider(loadCreateChatGroupBootstrap, AutoDispose);

// Whether the current user may create groups at all.
bool createChatGroupEligibility(Ref &ref);
inline const Provider<bool> createChatGroupEligibilityProvider(createChatGroupEligibility);

} // namespace orvat
