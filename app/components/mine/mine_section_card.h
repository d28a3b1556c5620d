#pragma once

#include <QList>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvat {

// The four corner radii of a card, start of the top edge first.
struct MineCardRadii
{
    qreal topLeft = 12;
    qreal topRight = 12;
    qreal bottomRight = 12;
    qreal bottomLeft = 12;

    static MineCardRadii all(qreal radius) { return {radius, radius, radius, radius}; }
    friend bool operator==(const MineCardRadii &, const MineCardRadii &) = default;
};

// How a section card sits and pads its rows.
struct MineSectionCardStyle
{
    QMargins padding{16, 16, 16, 16};
    QMargins margin;
    MineCardRadii borderRadius = MineCardRadii::all(12);
};

// The white card every settings page stacks its rows in: `margin` outside,
// `padding` inside, the children one under the other at full width, clipped
// to the rounded shape, and a one-pixel border in the card border colour
// drawn over them.
class MineSectionCard : public QWidget
{
    Q_OBJECT
public:
    explicit MineSectionCard(const QList<QWidget *> &children = {},
                             const MineSectionCardStyle &style = {}, QWidget *parent = nullptr);

    // Appends `child` under the others (the card takes it).
    void addChild(QWidget *child);
    QList<QWidget *> cardChildren() const;
    const MineSectionCardStyle &style() const { return m_style; }

    // The card's own box: the widget less its margin.
    QRectF cardRect() const;
    // The rounded outline of the box, for painting and hit tests.
    QPainterPath cardShape() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Frame;

    QVBoxLayout *m_layout;
    Frame *m_frame;
    QList<QPointer<QWidget>> m_children;
    MineSectionCardStyle m_style;
};

} // namespace orvat
