#pragma once

#include <QColor>
#include <QWidget>

namespace orvat {

// A small pill that names a state: `label` at weight 600 in the tone `color`
// on a light tint of it, rounded 12, padded 9 by 4.
class MineStatusBadge : public QWidget
{
    Q_OBJECT
public:
    MineStatusBadge(const QString &label, const QColor &color, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_color;
};

} // namespace orvat
