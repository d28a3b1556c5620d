#pragma once

#include <QWidget>

namespace orvat {

// The line between two rows of a section card: one pixel in the card border
// colour, indented 18 from the start edge (the right edge in a right-to-left
// layout).
class MineCardDivider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int startIndent = 18;

    explicit MineCardDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvat
