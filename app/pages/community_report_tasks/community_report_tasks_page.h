#pragma once

#include "framework/state/provider_container.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QStackedWidget;

namespace orvat {

class CommunityReportTasksState;
class OrvatSecondaryAppBar;
class OrvatSecondaryTabBar;
class ReportTaskList;

// "社区举报待办": the report cases of one community for its managers, in the
// tabs "待处理", "平台处理中" and "已完成", each one paged list. "查看详情"
// opens a case; coming back under the same session reloads the tab. Once the
// session changes the page shows only "登录状态已变更，请重新进入".
class CommunityReportTasksPage : public QWidget
{
    Q_OBJECT
public:
    CommunityReportTasksPage(ProviderContainer &container, qint64 communityId,
                             QWidget *parent = nullptr);
    ~CommunityReportTasksPage() override;

    CommunityReportTasksState &state() const { return *m_state; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    OrvatSecondaryTabBar *tabBar() const { return m_tabBar; }
    // The list of tab `index`.
    ReportTaskList *list(int index) const { return m_lists.value(index); }
    // The only text once the session changed; hidden before.
    QLabel *sessionNotice() const { return m_sessionNotice; }

    // What "查看详情" does: pushes the case and reloads when the user is back.
    void openCase(qint64 caseId);

private:
    void showState();

    ProviderContainer &m_container;
    qint64 m_communityId;
    std::unique_ptr<CommunityReportTasksState> m_state;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_sessionNotice = nullptr;
    OrvatSecondaryTabBar *m_tabBar = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QList<ReportTaskList *> m_lists;
};

} // namespace orvat
