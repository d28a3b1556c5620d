#pragma once

#include "app/api/creator_managers/creator_manager_repository.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace orvat {

class MineMenuSection;

// The mine page's row "社区管理": shown once the received delegations are in
// and one of them is active or pending; its value counts the invitations
// waiting ("2 条邀请待接受") or reads "管理受托社区". Opens the managed mode
// of the managers page and reads the delegations again when it closes.
class CommunityManagementEntry : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityManagementEntry(ProviderContainer &container, QWidget *parent = nullptr);

    // The row's value for a dashboard; nothing when the entry stays hidden.
    static std::optional<QString> valueFor(const CreatorManagerDashboard &dashboard);
    MineMenuSection *section() const { return m_section; }

private:
    void refresh();
    void open();

    ProviderContainer &m_container;
    ProviderSubscription m_dashboard;
    QVBoxLayout *m_layout = nullptr;
    MineMenuSection *m_section = nullptr;
    std::optional<QString> m_value;
};

} // namespace orvat
