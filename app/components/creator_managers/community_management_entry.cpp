/*
 * Keeps one menu row in step with managedCreatorDashboardProvider. Both listener callbacks lead to
 * refresh(), which derives the row's text through valueFor() and rebuilds the section when that
 * text changes. Activating the row starts a coroutine that pushes the management route, waits for
 * it and then invalidates the provider, so fresh data comes back through the listener.
 */
#include "community_management_entry.h"

#include "app/components/mine/mine_menu_section.h"
#include "app/constants/routes/app_routes.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The entry can be destroyed while the pushed page is open, so it is held by QPointer and checked
// again after the wait. The raw container pointer is used only once that check has passed.
QCoro::Task<> openAndReread(QPointer<QWidget> entry, ProviderContainer *container)
{
    Router *router = entry ? Router::of(entry) : nullptr;
    if (!router)
        co_return;
    auto pushing = router->push(AppRoutes::mineCommunityManagement);
    co_await std::move(pushing);
    if (entry)
        container->invalidate(managedCreatorDashboardProvider);
}

} // namespace

CommunityManagementEntry::CommunityManagementEntry(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("mine-community-management-entry"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    QPointer<CommunityManagementEntry> self(this);
    m_dashboard = m_container.listen(
        managedCreatorDashboardProvider,
        [self](const AsyncValue<CreatorManagerDashboard> &) {
            if (self)
                self->refresh();
        },
        [self](std::exception_ptr) {
            if (self)
                self->refresh();
        });
    refresh();
}

std::optional<QString> CommunityManagementEntry::valueFor(const CreatorManagerDashboard &dashboard)
{
    int pending = 0;
    bool shown = false;
    for (const CreatorManagerDelegation &d : dashboard.items) {
        if (d.isPending())
            ++pending;
        // One active and two pending delegations give "2 条邀请待接受"; a single active one gives
        // "管理受托社区"; with neither kind the row is absent.
        shown = shown || d.isPending() || d.isActive();
    }
    if (!shown)
        return std::nullopt;
    return pending > 0 ? QString::number(pending) + QStringLiteral(" 条邀请待接受")
                       : QStringLiteral("管理受托社区");
}

void CommunityManagementEntry::refresh()
{
    const AsyncValue<CreatorManagerDashboard> &value =
        m_container.read(managedCreatorDashboardProvider);
    // A reload keeps the value it had until the new one arrives.
    const std::optional<QString> next =
        value.hasValue() ? valueFor(value.value()) : (value.isLoading() ? m_value : std::nullopt);
    // An equal value whose section is already in the matching state changes nothing, so a reload
    // with the same result keeps the existing widget.
    if (next == m_value && (m_section != nullptr) == next.has_value())
        return;
    m_value = next;
    if (m_section) {
        m_layout->removeWidget(m_section);
        // Deferred deletion lets a section that is still handling an event return before it is
        // destroyed.
        m_section->deleteLater();
        m_section = nullptr;
    }
    setVisible(next.has_value());
    if (!next)
        return;
    m_section =
        new MineMenuSection({{QStringLiteral("社区管理"), *next, [this] { open(); }}}, this);
    m_layout->addWidget(m_section);
}

void CommunityManagementEntry::open()
{
    spawn(openAndReread(this, &m_container), QStringLiteral("mine.community_management"));
}

} // namespace orvat
