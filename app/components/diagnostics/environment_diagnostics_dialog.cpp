/*
 * Shows a diagnostics report that is collected asynchronously and offers to send, copy or dismiss
 * it. The constructor builds the buttons and starts the collection; load() hands the text to
 * showReport(), which sets the ready flag that feedback and copying wait for. The callbacks in the
 * actions struct may be empty and are tested before use.
 */
#include "environment_diagnostics_dialog.h"

#include "diagnostics_report_text.h"
#include "framework/async/spawn.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvat {

namespace {
QPushButton *actionButton(const QString &label, const QString &name)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    return button;
}
} // namespace

// The text is read back and compared, so a clipboard that did not take it gives false.
bool copyToSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

EnvironmentDiagnosticsDialog::EnvironmentDiagnosticsDialog(EnvironmentDiagnosticsActions actions,
                                                           QWidget *parent)
    : OrvatAlertDialog(parent)
    , m_actions(std::move(actions))
    , m_text(new DiagnosticsReportText)
    , m_feedback(actionButton(QStringLiteral("反馈问题"), QStringLiteral("diagnostics-feedback")))
    , m_hide(actionButton(QStringLiteral("隐藏标签"), QStringLiteral("diagnostics-hide")))
    , m_copy(actionButton(QStringLiteral("复制诊断信息"), QStringLiteral("diagnostics-copy")))
    , m_close(actionButton(QStringLiteral("关闭"), QStringLiteral("diagnostics-close")))
{
    setObjectName(QStringLiteral("diagnostics-dialog"));
    setTitle(QStringLiteral("诊断信息"));
    m_text->setReport(QStringLiteral("读取中…"));
    setContentWidget(m_text);
    setActions({m_feedback, m_hide, m_copy, m_close});
    connect(m_feedback, &QAbstractButton::clicked, this,
            &EnvironmentDiagnosticsDialog::sendFeedback);
    connect(m_hide, &QAbstractButton::clicked, this, &EnvironmentDiagnosticsDialog::hideBadge);
    connect(m_copy, &QAbstractButton::clicked, this, &EnvironmentDiagnosticsDialog::copyReport);
    connect(m_close, &QAbstractButton::clicked, this, [this] { close(); });
    updateActions();
    // The collector is called on the member, since the parameter has been moved from by now.
    if (m_actions.collect)
        spawn(load(QPointer(this), m_actions.collect()), QStringLiteral("diagnostics.report"),
              m_actions.logger);
}

QString EnvironmentDiagnosticsDialog::reportText() const
{
    return m_text->report();
}

// Static, with a guarded pointer, because the dialog may be destroyed while the report is awaited.
// If collecting throws, showReport() is not reached and feedback and copying stay disabled.
QCoro::Task<> EnvironmentDiagnosticsDialog::load(QPointer<EnvironmentDiagnosticsDialog> self,
                                                 QCoro::Task<QString> report)
{
    const QString text = co_await std::move(report);
    if (self)
        self->showReport(text);
}

void EnvironmentDiagnosticsDialog::showReport(const QString &report)
{
    m_report = report;
    m_ready = true;
    m_text->setReport(report);
    updateActions();
}

void EnvironmentDiagnosticsDialog::sendFeedback()
{
    if (!m_ready || isClosing())
        return;
    // The report and the callback are copied first, so nothing is read from the dialog once
    // close() has run.
    const QString report = m_report;
    const auto open = m_actions.openFeedback;
    close();
    if (open)
        open(report);
}

// Needs no report, so it works while the text is still loading.
void EnvironmentDiagnosticsDialog::hideBadge()
{
    if (isClosing())
        return;
    if (m_actions.hideBadge)
        m_actions.hideBadge();
    close();
}

void EnvironmentDiagnosticsDialog::copyReport()
{
    if (!m_ready || m_copying)
        return;
    // The flag keeps a second copy from starting inside the first. The result stays as the
    // button's label until the next copy.
    m_copying = true;
    updateActions();
    const bool copied = m_actions.copy ? m_actions.copy(m_report) : copyToSystemClipboard(m_report);
    m_copy->setText(copied ? QStringLiteral("已复制") : QStringLiteral("复制失败，请重试"));
    m_copying = false;
    updateActions();
}

void EnvironmentDiagnosticsDialog::updateActions()
{
    m_feedback->setEnabled(m_ready);
    m_copy->setEnabled(m_ready && !m_copying);
}

} // namespace orvat
