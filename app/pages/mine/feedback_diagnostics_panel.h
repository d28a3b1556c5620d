#pragma once

#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace orvat {

class DiagnosticsReportText;
class MineSectionCard;
class MineCardDivider;

// The diagnostics card of the feedback form. Once the diagnostics are
// prepared: "诊断信息", "仅勾选后附带提交或复制", the report as selectable
// text, the box "附带上述诊断信息" and a divider; always the three actions
// "保存文字草稿", "恢复草稿" and "复制反馈内容"; signed out, the note naming
// the feedback mailbox. It only shows what it is given: every action,
// ticking the box included, is a request the page answers.
class FeedbackDiagnosticsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackDiagnosticsPanel(QWidget *parent = nullptr);

    void setDiagnostics(const std::optional<QString> &diagnostics);
    void setIncluded(bool included);
    // The box and the three actions are inactive while submitting.
    void setSubmitting(bool submitting);
    void setSignedIn(bool signedIn);

    bool isIncluded() const { return m_included; }
    QAbstractButton *includeBox() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *copyButton() const { return m_copy; }
    DiagnosticsReportText *report() const { return m_report; }
    QLabel *signedOutNote() const { return m_note; }

signals:
    // The box was ticked or unticked, by a click or an assistive tool; it
    // shows `included` again until the page answers with setIncluded.
    void includeRequested(bool include);
    void saveRequested();
    void restoreRequested();
    void copyRequested();

private:
    class IncludeBox;

    MineSectionCard *m_card;
    QWidget *m_diagnosticsBlock;
    DiagnosticsReportText *m_report;
    IncludeBox *m_box;
    MineCardDivider *m_divider;
    QPushButton *m_save;
    QPushButton *m_restore;
    QPushButton *m_copy;
    QLabel *m_note;
    bool m_included = false;
};

} // namespace orvat
