/*
 * Supplies the callbacks through which the group settings actions reach the screen, all bound to
 * one page widget. The callbacks hold a guarded pointer to that page, which is checked when they
 * are called, so a call that arrives after the page is gone does nothing or answers false. The
 * small coroutines do the awaiting for callbacks that return a task, while those that return
 * nothing hand their waiting work to spawn under a shared tag.
 */
#include "chat_group_settings_actions_ui.h"

#include "app/components/chat_group_settings/group_qr_code_dialog.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/conversation_settings/clear_chat_history_dialog.h"
#include "app/pages/messages/recent_message_search_launch.h"
#include "chat_group_management_page.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/widgets/provider_scope.h"
#include "report_chat_group_page.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.chat_group.settings");

// The guarded pointer is taken by value, so the coroutine owns its copy after the calling lambda
// has returned.
QCoro::Task<> openManagement(QPointer<QWidget> page, qint64 groupId)
{
    if (!page)
        co_return;
    auto opening = ChatGroupManagementPage::open(page, groupId);
    co_await std::move(opening);
}

QCoro::Task<bool> openReport(QPointer<QWidget> page, qint64 groupId)
{
    if (!page)
        co_return false;
    auto opening = ReportChatGroupPage::open(page, groupId);
    co_return co_await std::move(opening);
}

QCoro::Task<bool> confirmClear(QPointer<QWidget> page)
{
    if (!page)
        co_return false;
    auto asking = showClearChatHistoryDialog(page);
    co_return co_await std::move(asking);
}

QCoro::Task<> popWithTrue(QPointer<Router> router)
{
    if (!router)
        co_return;
    auto popping = router->pop(std::any(true));
    co_await std::move(popping);
}

} // namespace

ChatGroupSettingsActionsUi makeChatGroupSettingsActionsUi(QWidget *page)
{
    const QPointer<QWidget> from(page);
    ChatGroupSettingsActionsUi ui;
    ui.showInviteCode = [from](ChatGroupDetail detail, ChatGroupInviteCode code) {
        ProviderContainer *container = from ? ProviderScope::containerOf(from) : nullptr;
        if (container)
            spawn(GroupQrCodeDialog::present(from, container, std::move(detail), std::move(code)),
                  kTag);
    };
    ui.openManagement = [from](qint64 groupId) { return openManagement(from, groupId); };
    ui.openReport = [from](qint64 groupId) { return openReport(from, groupId); };
    ui.openMessageSearch = [from](ImConversationKey conversation) {
        if (from)
            openRecentMessageSearch(from, conversation);
    };
    ui.confirmClearHistory = [from] { return confirmClear(from); };
    // With a page below, pops with true as the result; at the bottom of the stack there is nothing
    // to pop, so it goes to the message list instead.
    ui.returnAfterMembershipEnded = [from] {
        Router *router = from ? Router::of(from) : nullptr;
        if (!router)
            return;
        if (router->canPop())
            spawn(popWithTrue(router), kTag);
        else
            router->go(AppRoutes::messages);
    };
    return ui;
}

} // namespace orvat
