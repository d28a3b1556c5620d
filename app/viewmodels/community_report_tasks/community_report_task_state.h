#pragma once

#include "app/models/community/moderation_case.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class CommunityReportTaskUi;

// One report case without widgets: loading it and deciding it ("hide" or
// "refer"). A decision keeps its idempotency key, by action, reason and note,
// until it succeeds, so a retry after an unknown outcome cannot act twice.
class CommunityReportTaskState : public QObject
{
    Q_OBJECT
public:
    // Starts loading the case at once.
    CommunityReportTaskState(ProviderContainer &container, CommunityReportTaskUi &ui,
                             qint64 communityId, qint64 caseId, QObject *parent = nullptr);
    ~CommunityReportTaskState() override;

    qint64 communityId() const { return m_communityId; }
    qint64 caseId() const { return m_caseId; }
    bool sessionChanged() const;
    const std::optional<ModerationCase> &shownCase() const { return m_case; }
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    const std::optional<QString> &error() const { return m_error; }

    // Reads the case again ("重试", pull to refresh).
    QCoro::Task<> reload();
    // Asks for the reason and submits; ignored while submitting, without a
    // case or when the case cannot be decided.
    QCoro::Task<> submit(QString action);

signals:
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<CommunityReportTaskState> self, quint64 request);
    static QCoro::Task<> runSubmit(QPointer<CommunityReportTaskState> self, QString action);
    SessionIdentity identity() const;
    static bool stillCurrent(const QPointer<CommunityReportTaskState> &self,
                             const SessionIdentity &noted);

    ProviderContainer &m_container;
    CommunityReportTaskUi &m_ui;
    qint64 m_communityId = 0;
    qint64 m_caseId = 0;
    SessionIdentity m_opened;
    std::optional<ModerationCase> m_case;
    bool m_loading = false;
    bool m_submitting = false;
    std::optional<QString> m_error;
    quint64 m_request = 0;
    // "action|code|note" to the idempotency key of that decision.
    QHash<QString, QString> m_pendingKeys;
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
