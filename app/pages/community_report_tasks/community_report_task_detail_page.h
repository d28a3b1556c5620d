#pragma once

#include "app/viewmodels/community_report_tasks/community_report_task_ui.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class CommunityReportTaskState;
class ModerationTimeline;
class OrvatListStatus;
class OrvatPullRefreshArea;
class OrvatSecondaryAppBar;

// "举报处理详情": one report case with its history and, while it can be
// decided, "临时隐藏并提交平台" and "交由平台判断", each through the reason
// sheet. Once the session changes the page shows only
// "登录状态已变更，请重新进入".
class CommunityReportTaskDetailPage : public QWidget, public CommunityReportTaskUi
{
    Q_OBJECT
public:
    CommunityReportTaskDetailPage(ProviderContainer &container, qint64 communityId, qint64 caseId,
                                  QWidget *parent = nullptr);
    ~CommunityReportTaskDetailPage() override;

    CommunityReportTaskState &state() const { return *m_state; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    OrvatListStatus *status() const { return m_status; }
    QLabel *sessionNotice() const { return m_sessionNotice; }
    // The texts shown for the case, top to bottom (the timeline apart).
    QStringList lines() const;
    ModerationTimeline *timeline() const { return m_timeline; }
    QPushButton *hideButton() const { return m_hide; }
    QPushButton *referButton() const { return m_refer; }

    // CommunityReportTaskUi
    void toast(const QString &text, ReportTaskToast kind) override;
    QCoro::Task<std::optional<CommunityModerationReason>> askReason(bool hide) override;

private:
    void showState();
    QLabel *addLine(const QString &name);

    ProviderContainer &m_container;
    std::unique_ptr<CommunityReportTaskState> m_state;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    OrvatListStatus *m_status = nullptr;
    OrvatPullRefreshArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_reason = nullptr;
    QLabel *m_reasonNote = nullptr;
    QLabel *m_caseNumber = nullptr;
    ModerationTimeline *m_timeline = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_hide = nullptr;
    QPushButton *m_refer = nullptr;
    QLabel *m_sessionNotice = nullptr;
};

} // namespace orvat
