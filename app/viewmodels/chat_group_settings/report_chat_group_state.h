#pragma once

#include "app/models/report/report_evidence.h"
#include "app/session/session_state.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

// One screenshot chosen for a group report.
struct GroupReportEvidenceDraft
{
    QString fileName; // the picked file's name
    QByteArray bytes;
    QString mimeType; // "image/jpeg" or "image/png"

    friend bool operator==(const GroupReportEvidenceDraft &,
                           const GroupReportEvidenceDraft &) = default;
};

// A group report without its widgets: a reason, a note and up to three
// JPG or PNG screenshots. A retry of an unchanged report reuses its uploads
// and its idempotency key; a new reason or note makes a new key, a changed
// set of screenshots new uploads too. It acts only while the session it
// was made in holds.
class ReportChatGroupState : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEvidence = 3;
    static constexpr qint64 maxEvidenceBytes = 5 * 1024 * 1024;
    static constexpr int pickQuality = 92;

    ReportChatGroupState(ProviderContainer &container, qint64 groupId, QObject *parent = nullptr);
    ~ReportChatGroupState() override;

    // The reasons in the order they are offered.
    static const QList<ReportReason> &reasons();
    // "image/jpeg" or "image/png" by the lower-case name's ending; nothing else.
    static std::optional<QString> evidenceType(const QString &fileName);

    qint64 groupId() const { return m_groupId; }
    bool isCurrent() const;
    const std::optional<QString> &selectedReason() const { return m_reason; }
    const QString &note() const { return m_note; }
    // "补充说明（必填）" for "other", else "补充说明（可选）".
    QString noteLabel() const;
    const QList<GroupReportEvidenceDraft> &evidence() const { return m_evidence; }
    const std::optional<QStringList> &uploadedAssetIds() const { return m_uploaded; }
    const std::optional<QString> &requestId() const { return m_requestId; }
    bool submitting() const { return m_submitting; }
    bool picking() const { return m_picking; }

    void selectReason(const QString &code);
    void setNote(const QString &note);
    void removeEvidence(int index);
    // Through the image picker, as many as there is room for.
    QCoro::Task<> pickEvidence();
    // True once the report was accepted.
    QCoro::Task<bool> submit();

signals:
    void changed();
    void toast(const QString &text);

private:
    using Alive = std::shared_ptr<bool>;

    static QCoro::Task<> runPick(QPointer<ReportChatGroupState> self, Alive alive, int remaining);
    static QCoro::Task<bool> runSubmit(QPointer<ReportChatGroupState> self, Alive alive);
    void contentChanged();
    void evidenceChanged();

    ProviderContainer &m_container;
    const qint64 m_groupId;
    const SessionIdentity m_identity;
    QString m_note;
    QList<GroupReportEvidenceDraft> m_evidence;
    std::optional<QStringList> m_uploaded;
    std::optional<QString> m_requestId;
    std::optional<QString> m_reason;
    bool m_submitting = false;
    bool m_picking = false;
    Alive m_alive = std::make_shared<bool>(true);
};

} // namespace orvat
