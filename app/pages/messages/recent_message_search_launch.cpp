#include "recent_message_search_launch.h"

#include "app/components/legal/legal_page_route.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

#include <QWidget>

namespace orvat {

void openRecentMessageSearch(QWidget *from, const ImConversationKey &key)
{
    if (!from || !key.isValid() || !ProviderScope::containerOf(from))
        return;
    spawn(pushLegalPage(from, new QWidget), QStringLiteral("chat.history_search"));
}

} // namespace orvat
