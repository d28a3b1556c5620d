#pragma once

#include "app/models/chat_group/group_notice.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class GroupManagementNoticesSection;
class GroupNoticeController;
class GroupNoticeSectionHeader;
class OrvatIconButton;
class OrvatListStatus;
class OrvatPullRefreshArea;
class ProviderContainer;
struct GroupNoticeState;

// "群申请": where an owner or administrator works through the notices of the
// groups they manage: management changes, pending applications (approve or
// reject), processed applications and removals. Pulling the list down (the
// wheel at its top, or F5) reloads everything.
class GroupNoticePage : public QWidget
{
    Q_OBJECT
public:
    explicit GroupNoticePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~GroupNoticePage() override;

    GroupManagementNoticesSection *managementSection() const { return m_management; }
    OrvatIconButton *moreButton() const { return m_more; }
    // What a full pull does: the management changes and the three sections together.
    void refreshAll();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshView();
    GroupNoticeController &controller() const;
    void rebuildSections(const GroupNoticeState &state);
    template <typename T>
    void fillSection(QVBoxLayout *into, GroupNoticeSection section, const QList<T> &items,
                     const std::optional<QString> &error, bool hasMore, bool loadingMore,
                     bool loadMoreFailed, const QString &emptyText, const GroupNoticeState &state);
    void decide(const ManagedGroupApplicationNotice &notice, const QString &decision);
    static QCoro::Task<> runDecision(QPointer<GroupNoticePage> page,
                                     ManagedGroupApplicationNotice notice, QString decision);
    static QCoro::Task<> runRefresh(QPointer<GroupNoticePage> page);
    static QCoro::Task<> openMenu(QPointer<GroupNoticePage> page);
    static QCoro::Task<> goBack(QPointer<GroupNoticePage> page);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QStackedWidget *m_stack;
    OrvatListStatus *m_loading;
    QWidget *m_failure;
    OrvatPullRefreshArea *m_scroll;
    OrvatIconButton *m_more;
    GroupManagementNoticesSection *m_management;
    GroupNoticeSectionHeader *m_pendingHeader;
    QVBoxLayout *m_pending;
    QVBoxLayout *m_processed;
    QVBoxLayout *m_removed;
    QList<QWidget *> m_sectionWidgets;
};

} // namespace orvat
