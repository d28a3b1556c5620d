#pragma once

#include "app/models/creator/home_creator_filter_selection.h"

#include <QWidget>
#include <array>

class QPushButton;
class QScrollArea;

namespace orvat {

// The four quick sorts under the hall's title: "综合推荐", "粉丝最多",
// "作品最多", "最近更新". They share the width when it holds 16 body
// characters and 120 pixels; otherwise each keeps its own width in a row
// that scrolls sideways. The active sort is filled brand green.
class HallQuickSortRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::array<HomeCreatorSort, 4> sorts{
        HomeCreatorSort::comprehensive, HomeCreatorSort::followers, HomeCreatorSort::posts,
        HomeCreatorSort::recentActivity};

    explicit HallQuickSortRow(QWidget *parent = nullptr);

    static QString label(HomeCreatorSort sort);
    // "hall-sort-" + the sort's name.
    static QString key(HomeCreatorSort sort);

    void setActiveSort(HomeCreatorSort sort);
    HomeCreatorSort activeSort() const { return m_active; }
    QPushButton *button(HomeCreatorSort sort) const;
    // Whether the buttons share the width (else they scroll).
    bool sharesWidth() const { return m_shared; }
    // The width from which the buttons share it, at the widget's text scale.
    int sharedWidthThreshold() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void sortChosen(orvat::HomeCreatorSort sort);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void relayout();

    QScrollArea *m_scroll;
    QWidget *m_row;
    std::array<QPushButton *, 4> m_buttons{};
    HomeCreatorSort m_active = HomeCreatorSort::comprehensive;
    bool m_shared = true;
};

} // namespace orvat
