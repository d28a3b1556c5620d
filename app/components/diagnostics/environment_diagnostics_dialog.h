#pragma once

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "framework/logging/logger.h"

#include <QPointer>
#include <QPushButton>
#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

class DiagnosticsReportText;

// What the diagnostics dialog does through its owner.
struct EnvironmentDiagnosticsActions
{
    // Assembles the report; started once, when the dialog is made.
    std::function<QCoro::Task<QString>()> collect;
    std::function<void()> hideBadge;
    // Called after the dialog closed, with the report.
    std::function<void(const QString &report)> openFeedback;
    // Puts the text on the clipboard; false when it did not get there.
    std::function<bool(const QString &text)> copy;
    Logger logger;
};

// Puts `text` on the system clipboard and checks that it arrived.
bool copyToSystemClipboard(const QString &text);

// "诊断信息": the report as selectable text ("读取中…" until it is ready) and
// four actions: "反馈问题" and the copy action once the report is ready,
// "隐藏标签" and "关闭" always. Each label stays whole on one line: the
// actions share a row where the width allows, else stand one above the other.
class EnvironmentDiagnosticsDialog : public OrvatAlertDialog
{
    Q_OBJECT
public:
    explicit EnvironmentDiagnosticsDialog(EnvironmentDiagnosticsActions actions,
                                          QWidget *parent = nullptr);

    bool isReportReady() const { return m_ready; }
    QString reportText() const;

    QPushButton *feedbackButton() const { return m_feedback; }
    QPushButton *hideButton() const { return m_hide; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *closeButton() const { return m_close; }

private:
    static QCoro::Task<> load(QPointer<EnvironmentDiagnosticsDialog> self,
                              QCoro::Task<QString> report);
    void showReport(const QString &report);
    void sendFeedback();
    void hideBadge();
    void copyReport();
    void updateActions();

    EnvironmentDiagnosticsActions m_actions;
    DiagnosticsReportText *m_text;
    QPushButton *m_feedback;
    QPushButton *m_hide;
    QPushButton *m_copy;
    QPushButton *m_close;
    QString m_report;
    bool m_ready = false;
    bool m_copying = false;
};

} // namespace orvat
