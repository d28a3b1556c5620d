#pragma once

#include <QTextEdit>

namespace orvat {

// The diagnostics report as read-only text the user can select and copy.
// Lines wrap at the width, and long unbroken ones (paths, trace ids) wrap
// anywhere; the widget is as tall as its text, so the dialog scrolls it.
class DiagnosticsReportText : public QTextEdit
{
    Q_OBJECT
public:
    explicit DiagnosticsReportText(QWidget *parent = nullptr);

    void setReport(const QString &text);
    QString report() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace orvat
