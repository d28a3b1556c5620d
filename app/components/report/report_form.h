#pragma once

#include "app/models/report/report_evidence.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace orvat {

class OrvatInputField;
class OrvatSecondaryAppBar;
class ReportEvidenceThumbnail;
class WrapLayout;

// What a report form shows that does not change while it is open.
struct ReportFormTexts
{
    QString title;        // the app bar's
    QString noteLabel;    // the heading of the note field
    QString evidenceHint; // the line under "证据截图"
};

// The form of a report: the reasons as radio rows, an optional note, up to
// three screenshots and a submit bar. It keeps no report of its own: its
// owner passes the selected reason, the screenshots and the busy flags in,
// and hears every user action as a signal. Only the note's text lives in the
// form's field, which the owner reads (noteText) and is told about on every
// change. While submitting, nothing can be changed.
class ReportForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int noteMaxCharacters = 500;
    static constexpr int noteMinLines = 3;
    static constexpr int noteMaxLines = 5;

    // The form takes `actions` into its app bar.
    ReportForm(ReportFormTexts texts, QList<ReportReason> reasons, QList<QWidget *> actions = {},
               QWidget *parent = nullptr);

    void setSelectedReason(const std::optional<QString> &code);
    // The screenshots' bytes, in order; thumbnails are rebuilt only when they change.
    void setEvidence(const QList<QByteArray> &evidence);
    void setSubmitting(bool submitting);
    void setPickingEvidence(bool picking);

    QString noteText() const;

    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QList<QRadioButton *> reasonButtons() const { return m_reasons; }
    QPlainTextEdit *noteField() const { return m_note; }
    QLabel *noteCounter() const { return m_counter; }
    QAbstractButton *addEvidenceButton() const { return m_add; }
    QList<ReportEvidenceThumbnail *> thumbnails() const { return m_thumbnails; }
    QPushButton *submitButton() const { return m_submit; }

signals:
    void backRequested();
    void reasonChanged(const QString &code);
    void noteChanged();
    void pickEvidenceRequested();
    void removeEvidenceRequested(int index);
    void submitRequested();

private:
    QWidget *buildContent();
    void reasonClicked(int index);
    void noteEdited();
    void fitNoteHeight();
    void updateControls();

    const QList<ReportReason> m_reasonList;
    std::optional<QString> m_selected;
    QList<QByteArray> m_evidence;
    bool m_submitting = false;
    bool m_picking = false;
    ReportFormTexts m_texts;

    OrvatSecondaryAppBar *m_appBar = nullptr;
    QList<QRadioButton *> m_reasons;
    OrvatInputField *m_noteBox = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_counter = nullptr;
    QAbstractButton *m_add = nullptr;
    QWidget *m_thumbnailRow = nullptr;
    WrapLayout *m_thumbnailLayout = nullptr;
    QList<ReportEvidenceThumbnail *> m_thumbnails;
    QPushButton *m_submit = nullptr;
};

} // namespace orvat
