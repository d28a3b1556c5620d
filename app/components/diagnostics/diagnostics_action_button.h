#pragma once

#include <QPushButton>

namespace orvat {

// An action of the diagnostics dialog. Four actions share the narrow dialog's
// row, so a label wraps onto more lines instead of being cut; the button is
// as tall as its label needs. The label is kept apart from QPushButton's text
// so the dialog styles it at the design size rather than shrinking it to one
// line.
class DiagnosticsActionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit DiagnosticsActionButton(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // The label as painted at the current width, one line per row.
    QStringList labelLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMargins contentInsets(int width) const;
    QStringList linesFor(int textWidth) const;

    QString m_label;
};

} // namespace orvat
