#pragma once

#include <QColor>
#include <QWidget>

namespace orvat {

// A small pill that names a state: `label` in the tone `color` on a light
// tint of it; by default at weight 600, rounded 12, padded 9 by 4.
class MineStatusBadge : public QWidget
{
    Q_OBJECT
public:
    struct Style
    {
        int weight = 600;
        qreal radius = 12;
        int padX = 9;
    };

    MineStatusBadge(const QString &label, const QColor &color, QWidget *parent = nullptr);
    MineStatusBadge(const QString &label, const QColor &color, Style style,
                    QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QString m_label;
    QColor m_color;
};

} // namespace orvat
