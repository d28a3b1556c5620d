#pragma once

#include <QStringList>
#include <QWidget>

namespace orvat {

class Clock;
class OrvatPageController;
class OrvatSlidingTabStrip;

enum class OrvatTabBarLayout {
    // 48 high; tabs at least 80 wide with 24 between them (with up to three
    // tabs, all as wide as the widest); the indicator is as wide as the label.
    Compact,
    // max(44, 14 × 1.4 × text scale + 16) high; up to three tabs share the
    // width; the indicator is 24 wide.
    Expanded,
};

// The tab bar of secondary pages: a white bar with a 1-pixel bottom border
// holding a sliding tab strip with 16 of side inset and 14 px labels.
class OrvatSecondaryTabBar : public QWidget
{
    Q_OBJECT
public:
    OrvatSecondaryTabBar(const QStringList &labels, int selectedIndex,
                         OrvatPageController *controller = nullptr,
                         OrvatTabBarLayout layout = OrvatTabBarLayout::Compact,
                         QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    QStringList labels() const;
    void setSelectedIndex(int index);
    int selectedIndex() const;
    void setPageController(OrvatPageController *controller);
    void setTabBarLayout(OrvatTabBarLayout layout);
    OrvatTabBarLayout tabBarLayout() const { return m_layout; }
    // The platform's text scale; 1 is the design size.
    void setTextScale(qreal textScale);
    void setClock(Clock *clock);

    OrvatSlidingTabStrip *strip() const { return m_strip; }
    // The strip's height for `layout` at `textScale`; the bar adds its border.
    static int stripHeight(OrvatTabBarLayout layout, qreal textScale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLayout();

    OrvatSlidingTabStrip *m_strip;
    OrvatTabBarLayout m_layout;
    qreal m_textScale = 1.0;
};

} // namespace orvat
