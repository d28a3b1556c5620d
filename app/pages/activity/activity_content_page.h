#pragma once

#include <QWidget>

class QVBoxLayout;

namespace orvat {

class OrvatSecondaryTabBar;

// "精选参与内容": a fixed showcase of two sample entries under the tabs
// "全部", "图文" and "视频"; the first sample shows as a video under "视频".
// Nothing loads and the cards take no taps.
class ActivityContentPage : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityContentPage(QWidget *parent = nullptr);

    int selectedTab() const { return m_selected; }
    void selectTab(int index);
    OrvatSecondaryTabBar *tabBar() const { return m_tabs; }
    // Whether the first card shows the video variant.
    bool firstCardIsVideo() const;

private:
    void rebuildCards();

    int m_selected = 0;
    OrvatSecondaryTabBar *m_tabs;
    QWidget *m_cards;
    QVBoxLayout *m_cardsLayout;
};

} // namespace orvat
