#pragma once

#include <QAbstractButton>
#include <functional>

class QPainter;

namespace orvat {

// A switch in brand green, scaled to 74 % inside a box of 40 by 28
// (`compact`) or 48 by 44. Its owner decides the value: a tap only reports
// the negated value to `onChanged`; without one it is drawn disabled.
class MineCompactSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    MineCompactSwitch(bool value, bool compact, std::function<void(bool)> onChanged = {},
                      QWidget *parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);

    static QSize boxSize(bool compact) { return compact ? QSize(40, 28) : QSize(48, 44); }
    // Draws the switch centred in `box`.
    static void paint(QPainter &painter, const QRectF &box, bool value, bool enabled);

    QSize sizeHint() const override { return boxSize(m_compact); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    bool m_compact;
    std::function<void(bool)> m_onChanged;
};

} // namespace orvat
