#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

namespace orvat {

// "反馈类型：" with the chosen type's label and a drop-down mark; a click asks
// for the type sheet. Its accessible name is the text it shows.
class FeedbackTypeRow : public FocusRingButton
{
    Q_OBJECT
public:
    explicit FeedbackTypeRow(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_label;
};

} // namespace orvat
