#pragma once

#include <QWidget>

namespace orvat {

// A tab label that keeps its size when its weight changes with selection: the
// box is as wide as the label set in bold (and at least the number of
// characters times the font size) and as high as that bold line, and the text
// is centred in it at the current weight.
class StableTabLabel : public QWidget
{
    Q_OBJECT
public:
    explicit StableTabLabel(const QString &label, QWidget *parent = nullptr);

    // The box for `label` at `pixelSize` scaled by `textScale`.
    static QSize stableSize(const QString &label, int pixelSize, qreal textScale);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setPixelSize(int pixelSize);
    void setTextScale(qreal textScale);
    void setWeight(int weight);
    int weight() const { return m_weight; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    int m_pixelSize = 14;
    qreal m_textScale = 1.0;
    int m_weight = 500;
    QColor m_color;
};

} // namespace orvat
