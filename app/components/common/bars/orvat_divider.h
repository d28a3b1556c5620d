#pragma once

#include <QWidget>

namespace orvat {

// A 1-pixel line in the outline colour, horizontal or vertical.
class OrvatDivider : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvat
