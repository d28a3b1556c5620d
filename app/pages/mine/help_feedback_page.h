#pragma once

#include "app/api/feedback/feedback_repository.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/session/session_state.h"
#include "feedback_form.h"
#include "framework/widgets/provider_watcher.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvat {

class DiagnosticsReportText;
class FeedbackDiagnosticsPanel;
class FeedbackEvidenceStrip;
class FeedbackTypeRow;
class HelpFaqTile;
class MineDetailScaffold;
class MineSectionCard;
class OrvatAppBarTextAction;
class OrvatInputField;
class ProviderContainer;

// "帮助与反馈": the common questions with a search, and the feedback form
// (type, description, up to three screenshots, an optional phone number and
// the diagnostics card). Signed in, it submits through the feedback
// repository; anyone can save the description as saved text, restore it, or
// copy the whole feedback. The page belongs to the session it was opened
// under: every save, restore, copy and submit checks that session first.
// Failures are toasts; the form is never cleared by one.
class HelpFeedbackPage : public QWidget
{
    Q_OBJECT
public:
    // `request` carries the prepared text and the initial type.
    explicit HelpFeedbackPage(ProviderContainer &container, HelpFeedbackRequest request = {},
                              QWidget *parent = nullptr);
    ~HelpFeedbackPage() override;

    // The user's actions, as the widgets trigger them.
    void chooseType();
    void pickEvidence();
    void removeEvidence(int index);
    void requestDiagnostics(bool include);
    void saveDraft();
    void restoreDraft();
    void copyFeedback();
    void submit();

    FeedbackType feedbackType() const { return m_type; }
    QString idempotencyKey() const { return m_idempotencyKey; }
    QString draftKey() const { return m_draftKey; }
    bool isSubmitting() const { return m_submitting; }
    bool isPicking() const { return m_picking; }
    bool diagnosticsIncluded() const { return m_includeDiagnostics; }
    const std::optional<QString> &diagnostics() const { return m_diagnostics; }
    const QList<FeedbackEvidence> &evidence() const { return m_evidence; }
    // What a submission or a copy would carry now.
    QString submissionText() const;

    MineDetailScaffold *scaffold() const { return m_scaffold; }
    QLineEdit *searchField() const { return m_search; }
    QList<HelpFaqTile *> faqTiles() const { return m_faqTiles; }
    QLabel *noFaqMatch() const { return m_noMatch; }
    FeedbackTypeRow *typeRow() const { return m_typeRow; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QLineEdit *phoneField() const { return m_phone; }
    FeedbackEvidenceStrip *evidenceStrip() const { return m_strip; }
    FeedbackDiagnosticsPanel *diagnosticsPanel() const { return m_panel; }
    QPushButton *submitButton() const { return m_submit; }
    OrvatAppBarTextAction *reportsAction() const { return m_reports; }

private:
    friend struct HelpFeedbackFlows;

    QWidget *buildFaqSection();
    QWidget *buildFeedbackSection();
    void refresh();
    void filterFaq();
    void markFormChanged();
    void descriptionEdited();
    void fitDescriptionHeight();
    void updateControls();
    void showToast(const QString &text);
    // Whether the session is still the one the page was opened under.
    bool sameSession() const;
    // The text and phone checks of a submission; false after a toast.
    bool checkForm();
    FeedbackSubmission submission() const;
    bool signedIn() const;

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    const HelpFeedbackRequest m_request;
    const SessionIdentity m_identity;
    const QString m_draftKey;

    FeedbackType m_type;
    QList<FeedbackEvidence> m_evidence;
    std::optional<QString> m_diagnostics;
    bool m_includeDiagnostics = false;
    bool m_submitting = false;
    bool m_picking = false;
    // Covers a submission from its first check to its end, the consent step
    // included, and a consent step of the box.
    bool m_submitBusy = false;
    bool m_consentBusy = false;
    QString m_idempotencyKey;

    MineDetailScaffold *m_scaffold = nullptr;
    OrvatAppBarTextAction *m_reports = nullptr;
    QLineEdit *m_search = nullptr;
    MineSectionCard *m_faqCard = nullptr;
    QList<HelpFaqTile *> m_faqTiles;
    QList<QWidget *> m_faqDividers;
    QLabel *m_noMatch = nullptr;
    FeedbackTypeRow *m_typeRow = nullptr;
    OrvatInputField *m_descriptionBox = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLineEdit *m_phone = nullptr;
    FeedbackEvidenceStrip *m_strip = nullptr;
    FeedbackDiagnosticsPanel *m_panel = nullptr;
    QPushButton *m_submit = nullptr;
};

} // namespace orvat
