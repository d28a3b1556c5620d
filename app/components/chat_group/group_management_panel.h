#pragma once

#include "app/viewmodels/chat_group/group_management_state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace orvat {

// The group detail's "社群管理" panel: the pending applications and the
// members with their actions. It is rebuilt whole when the group's revision
// moves, so it starts on fresh first pages.
class GroupManagementPanel : public QWidget
{
    Q_OBJECT
public:
    GroupManagementPanel(ProviderContainer &container, qint64 groupId, QString viewerRole,
                         std::function<std::optional<ChatGroupDetail>()> detail,
                         QWidget *parent = nullptr);
    ~GroupManagementPanel() override;

    GroupManagementState *state() const { return m_state.get(); }
    // The first pages again; the lists the panel already holds stay shown.
    void reloadLists();

signals:
    void detailInvalidated();

private:
    void rebuildApplications();
    void rebuildMembers();
    QWidget *applicationTile(const ChatGroupJoinApplication &application);
    QWidget *memberTile(const ChatGroupMember &member);
    void openMenu(QWidget *anchor, const ChatGroupMember &member);
    void openProfile(qint64 userId);
    static QCoro::Task<> runMenu(QPointer<GroupManagementPanel> self, QPointer<QWidget> anchor,
                                 ChatGroupMember member);
    static QCoro::Task<> runOpenProfile(QPointer<GroupManagementPanel> self, QString path);

    ProviderContainer &m_container;
    std::unique_ptr<GroupManagementState> m_state;
    QVBoxLayout *m_applications;
    QVBoxLayout *m_members;
    bool m_openingProfile = false;
};

} // namespace orvat
