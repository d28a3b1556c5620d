#pragma once

#include <QStringList>
#include <QWidget>
#include <chrono>
#include <memory>

namespace orvat {

class Clock;
class OrvatPageController;

// How the tabs of a strip share the width.
enum class OrvatTabSizing {
    // Each tab as wide as its label (at least the minimum tab width).
    Natural,
    // With at most three tabs, all as wide as the widest label, and at least the
    // minimum tab width; more tabs fall back to Natural.
    Uniform,
    // With at most three tabs, the tabs share the width (each at least the
    // widest label plus 16, and 44); more tabs fall back to Natural.
    Expanded,
};

// A row of tab labels with a brand-green indicator that slides along with the
// pages of a page controller. Label colours blend from grey to brand green by
// closeness to the current page, and the selected label is bold without
// changing its size. The strip scrolls sideways when the tabs do not fit and
// keeps the selected tab in view.
//
// Each tab is a button named "orvat_sliding_tab_<index>" whose accessible name
// is its label; the indicator is named "orvat_sliding_tab_indicator". The strip
// takes focus as one stop: Left, Right, Home and End ask for another tab
// through tabSelected(), as a click does. The owner sets the selected index.
class OrvatSlidingTabStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds revealDuration{220};

    explicit OrvatSlidingTabStrip(QWidget *parent = nullptr);
    ~OrvatSlidingTabStrip() override;

    void setLabels(const QStringList &labels);
    QStringList labels() const;
    void setSelectedIndex(int index);
    int selectedIndex() const;
    // A red count beside the tab's label ("99+" above 99), for what waits
    // there; 0 takes it away. Kept until the labels change.
    void setBadge(int index, int count);
    // The indicator follows this controller's position while a view is attached.
    void setPageController(OrvatPageController *controller);

    void setSizing(OrvatTabSizing sizing);
    void setMinTabWidth(int width);
    void setGap(int gap);
    void setSideInset(int inset);
    void setLabelPixelSize(int pixelSize);
    void setTextScale(qreal textScale);
    // A fixed indicator width, centred under the tab; 0 makes it as wide as the label.
    void setIndicatorWidth(int width);
    void setClock(Clock *clock);

    // The position the indicator and colours follow, in tabs.
    qreal currentPosition() const;
    // The tab's rectangle in strip coordinates (scrolling included).
    QRect tabRect(int index) const;
    QRectF indicatorRect() const;
    int scrollOffset() const;
    int contentWidth() const;

    QSize sizeHint() const override;

signals:
    void tabSelected(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Tab;
    class Indicator;
    class EdgeFade;

    void rebuildTabs();
    void relayout();
    void updatePosition();
    void scheduleReveal();
    void revealSelected(bool animated);
    void setScroll(int offset);
    int maxScroll() const;
    void setKeyboardFocus(bool visible);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvat
