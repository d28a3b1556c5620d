/*
 * Supplies the interactive steps of ChatGroupGovernanceUi as coroutines: a sheet for choosing
 * administrators and a pushed page for picking a new owner. makeChatGroupGovernanceUi puts the
 * page into a QPointer shared by both callbacks, so they may be kept longer than the page. Each
 * call looks up the ProviderContainer again from the page's scope.
 */
#include "chat_group_governance_ui.h"

#include "app/components/chat_group_settings/group_admin_selection_sheet.h"
#include "app/components/chat_group_settings/group_member_pick_list.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/viewmodels/chat_group/group_management_member_profile.h"
#include "framework/routing/pending_result.h"
#include "framework/widgets/provider_scope.h"
#include "group_owner_selection_page.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<std::optional<QSet<qint64>>>
selectAdminsOver(QPointer<QWidget> page, QList<ChatGroupMember> candidates, QSet<qint64> selected)
{
    ProviderContainer *container = page ? ProviderScope::containerOf(page) : nullptr;
    if (!container)
        co_return std::nullopt;
    // Candidates are shown with the provider's profile of each member, not with the member as
    // passed in; the display name is looked up from that profile as well.
    QList<GroupAdminCandidate> shown;
    for (const ChatGroupMember &member : std::as_const(candidates)) {
        const ChatGroupMember profile = container->read(chatMemberProfileProvider(member));
        UserNameQuery query;
        query.userId = QString::number(profile.userId);
        // The field stays unset when the id is empty, so that the query does not carry an empty id
        // as if it were a real one.
        if (!profile.imUserId.isEmpty())
            query.imUserId = profile.imUserId;
        shown.append({profile, userName(page, profile.nickname, query)});
    }
    auto *content = new GroupAdminSelectionSheet(std::move(shown), std::move(selected));
    content->list()->setImageLoader(container->read(networkImageLoaderProvider).get());
    content->list()->setClock(container->read(clockProvider).get());
    co_return co_await showGroupAdminSelectionSheet(page, content);
}

// Unpacks the page's closing value. The task is taken by value so that the frame owns it while
// waiting.
QCoro::Task<std::optional<ChatGroupMember>> chosenMember(QCoro::Task<std::any> closing)
{
    const std::any result = co_await std::move(closing);
    co_return resultAs<ChatGroupMember>(result);
}

QCoro::Task<std::optional<ChatGroupMember>> pickNewOwnerOver(QPointer<QWidget> page, qint64 groupId)
{
    ProviderContainer *container = page ? ProviderScope::containerOf(page) : nullptr;
    if (!container)
        return chosenMember(pushPageForResult(nullptr, nullptr));
    auto *picker = new GroupOwnerSelectionPage(*container, groupId);
    // The member given to closePushedPage is what chosenMember later unpacks, so its type must
    // stay ChatGroupMember. The picker is also the connection's context, which ends the connection
    // with it.
    QObject::connect(picker, &GroupOwnerSelectionPage::chosen, picker,
                     [picker](const ChatGroupMember &member) { closePushedPage(picker, member); });
    return chosenMember(pushPageForResult(page, picker));
}

} // namespace

ChatGroupGovernanceUi makeChatGroupGovernanceUi(QWidget *page)
{
    const QPointer<QWidget> at(page);
    ChatGroupGovernanceUi ui;
    ui.selectAdmins = [at](QList<ChatGroupMember> candidates, QSet<qint64> selected) {
        return selectAdminsOver(at, std::move(candidates), std::move(selected));
    };
    ui.pickNewOwner = [at](qint64 groupId) { return pickNewOwnerOver(at, groupId); };
    return ui;
}

} // namespace orvat
