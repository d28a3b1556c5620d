#pragma once

#include "app/models/report/im_message_report_snapshot.h"
#include "app/models/report/report_evidence.h"
#include "app/session/session_state.h"
#include "framework/widgets/provider_watcher.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class OrvatAppBarTextAction;
class ProviderContainer;
class ReportForm;

// What is reported, as the caller names it: `targetType` is the API's
// ("post", "comment", "community", "im_message"); a message comes with its
// snapshot and no id, everything else with its id.
struct ReportTarget
{
    QString targetType;
    std::optional<qint64> targetId;
    std::optional<ImMessageReportSnapshot> snapshot;
    QString title;
};

// The page that files one report: a reason, an optional note and up to three
// screenshots, uploaded as "report_evidence" and sent under one idempotency
// key, which every retry of unchanged content reuses and any change of the
// content replaces. A failure leaves everything in place (uploaded
// screenshots keep their asset ids); a success closes the page with true.
// The page belongs to the session it was opened under and drops its work
// when that session ends.
class ReportTargetPage : public QWidget
{
    Q_OBJECT
public:
    ReportTargetPage(ProviderContainer &container, ReportTarget target, QWidget *parent = nullptr);
    ~ReportTargetPage() override;

    // Shows the page over `context`'s window, on the container of its
    // provider scope; true once a report was submitted, false when the user
    // left (back, Escape) or nothing could be shown.
    static QCoro::Task<bool> open(QWidget *context, ReportTarget target);

    // The user's actions, as the form triggers them.
    void selectReason(const QString &code);
    void pickEvidence();
    void removeEvidence(int index);
    void submit();
    void leave();

    const ReportTarget &target() const { return m_target; }
    const std::optional<QString> &selectedReason() const { return m_reason; }
    const QList<ReportEvidence> &evidence() const { return m_evidence; }
    // Empty until the first attempt, and again after a change of the content.
    QString idempotencyKey() const { return m_idempotencyKey; }
    bool isSubmitting() const { return m_submitting; }
    bool isPicking() const { return m_picking; }

    ReportForm *form() const { return m_form; }
    OrvatAppBarTextAction *recordsAction() const { return m_records; }

private:
    friend struct ReportTargetFlows;

    void refresh();
    void contentChanged();
    void updateForm();
    void showToast(const QString &text);
    bool sameSession() const;

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    const ReportTarget m_target;
    const SessionIdentity m_identity;

    std::optional<QString> m_reason;
    QList<ReportEvidence> m_evidence;
    QString m_idempotencyKey;
    bool m_submitting = false;
    bool m_picking = false;

    OrvatAppBarTextAction *m_records = nullptr;
    ReportForm *m_form = nullptr;
};

} // namespace orvat
