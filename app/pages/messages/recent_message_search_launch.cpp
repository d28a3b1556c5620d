/*
 * Shows the history search of a conversation at most once per opening widget. A property on that
 * widget is set before the page is pushed, and a coroutine clears it when the push has completed.
 */
#include "recent_message_search_launch.h"

#include "app/components/navigation/pushed_page_route.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "recent_message_search_page.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

// Set on the opener while its search is shown, so a second tap opens nothing.
const char *const kOpenProperty = "orvatHistorySearchOpen";

QCoro::Task<> showSearch(QPointer<QWidget> from, QWidget *page)
{
    // The opener may be destroyed during this wait, so the guarded pointer is tested again before
    // the property is cleared.
    co_await pushPageOver(from.data(), page);
    if (from)
        from->setProperty(kOpenProperty, false);
}

} // namespace

void openRecentMessageSearch(QWidget *from, const ImConversationKey &key)
{
    if (!from || !key.isValid() || from->property(kOpenProperty).toBool())
        return;
    ProviderContainer *container = ProviderScope::containerOf(from);
    if (!container)
        return;
    from->setProperty(kOpenProperty, true);
    spawn(showSearch(from, new RecentMessageSearchPage(*container, key)),
          QStringLiteral("chat.history_search"));
}

} // namespace orvat
