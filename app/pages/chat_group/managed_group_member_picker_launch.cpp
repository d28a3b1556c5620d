/*
 * Opens the member picker as a pushed page and turns the type-erased value that page closes with
 * into an optional selection.
 */
#include "managed_group_member_picker_launch.h"

#include "app/components/navigation/pushed_page_route.h"
#include "framework/widgets/provider_scope.h"
#include "managed_group_member_picker_page.h"

#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<std::optional<QList<ChatGroupInvitee>>> answered(QCoro::Task<std::any> closing)
{
    const std::any result = co_await std::move(closing);
    // The pointer form of any_cast gives null on an empty any or another type instead of throwing,
    // so the list type here must match what closePushedPage is handed below.
    if (const auto *picked = std::any_cast<QList<ChatGroupInvitee>>(&result))
        co_return *picked;
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QList<ChatGroupInvitee>>>
pickManagedGroupMembers(QWidget *from, ManagedGroupMemberPickerRequest request)
{
    ProviderContainer *container = from ? ProviderScope::containerOf(from) : nullptr;
    if (!container)
        return answered(pushPageForResult(nullptr, nullptr));
    auto *page = new ManagedGroupMemberPickerPage(*container, std::move(request));
    QObject::connect(
        page, &ManagedGroupMemberPickerPage::finished, page,
        [page](const QList<ChatGroupInvitee> &selection) { closePushedPage(page, selection); });
    return answered(pushPageForResult(from, page));
}

} // namespace orvat
