#pragma once

#include "app/models/community/moderation_case.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// One tab of the report tasks: its label and the status it asks for.
struct ReportTaskTab
{
    QString label;
    QString status;
};

// The report tasks of one community without widgets: the selected tab, the
// cases of it paged by cursor, and the error of the last load. Every reply is
// applied only while the state lives, the session is the one it was opened
// under and no newer load started.
class CommunityReportTasksState : public QObject
{
    Q_OBJECT
public:
    // "待处理", "平台处理中", "已完成".
    static const QList<ReportTaskTab> &tabs();

    // Starts loading the first page of the first tab at once.
    CommunityReportTasksState(ProviderContainer &container, qint64 communityId,
                              QObject *parent = nullptr);
    ~CommunityReportTasksState() override;

    qint64 communityId() const { return m_communityId; }
    // The session moved on since opening: the page shows only that.
    bool sessionChanged() const;
    const SessionIdentity &openedIdentity() const { return m_opened; }
    int tab() const { return m_tab; }
    const QList<ModerationCase> &cases() const { return m_cases; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // Another tab: stored, and its first page loaded.
    void selectTab(int index);
    // The first page of the current tab again (retry, pull to refresh, back
    // from a case); overtakes any load in flight.
    QCoro::Task<> reload();
    // The next page; ignored while a load runs or when nothing more exists.
    QCoro::Task<> loadMore();

signals:
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<CommunityReportTasksState> self, bool more);
    SessionIdentity identity() const;

    ProviderContainer &m_container;
    qint64 m_communityId = 0;
    SessionIdentity m_opened;
    int m_tab = 0;
    QList<ModerationCase> m_cases;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_request = 0;
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
