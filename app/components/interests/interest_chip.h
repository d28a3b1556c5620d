#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

namespace orvat {

// One interest to pick. It is checkable for screen readers, but a click only
// asks (toggleRequested with whether it would be selected); the owner decides
// and calls setSelected.
//
// Standard: a stadium chip sized to its label, tinted and checked while
// selected. Equal width: a stadium of the width it is given, the label on one
// line with an ellipsis, filled green with white text while selected, room for
// the check mark kept while it is hidden.
class InterestChip : public FocusRingButton
{
    Q_OBJECT
public:
    enum class Look { Standard, EqualWidth };

    InterestChip(const QString &id, const QString &label, Look look, QWidget *parent = nullptr);

    const QString &interestId() const { return m_id; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void toggleRequested(const QString &id, bool select);

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    QString m_id;
    Look m_look;
};

} // namespace orvat
