#pragma once

#include <QLayout>
#include <QList>

namespace orvat {

// Lays its items out left to right and wraps them onto further lines when
// the width runs out, like words in a paragraph. Items keep their size hints.
class WrapLayout : public QLayout
{
public:
    WrapLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
};

} // namespace orvat
