#pragma once

#include <QLayout>
#include <QList>
#include <functional>

namespace orvat {

// Lays its widgets out in one row of equal shares while each fits its share,
// else one above the other, each the full width: a label is never squeezed
// or set smaller to fit. Hidden widgets take no place.
class OverflowRowLayout final : public QLayout
{
public:
    // `rowGap` between widgets side by side, `stackGap` between stacked ones.
    OverflowRowLayout(QWidget *parent, int rowGap, int stackGap);
    ~OverflowRowLayout() override;

    // The width a widget needs to show itself whole; its size hint's width
    // unless set.
    void setNaturalWidth(std::function<int(const QWidget *)> naturalWidth);
    // True when at `width` the widgets go one above the other.
    bool stacks(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> shown() const;
    int naturalWidth(QLayoutItem *item) const;
    int heightOf(QLayoutItem *item, int width) const;

    QList<QLayoutItem *> m_items;
    int m_rowGap;
    int m_stackGap;
    std::function<int(const QWidget *)> m_naturalWidth;
};

} // namespace orvat
