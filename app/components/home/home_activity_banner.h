#pragma once

#include "app/models/home/home_content.h"
#include "framework/async/timer_handle.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

namespace orvat {

class Clock;
class HomeBannerPage;
class OrvatNetworkImage;
class OrvatPageController;
class OrvatPageView;

// The home carousel: one page per banner over the selected banner's picture,
// each with its title, the dots and an "n/N" pill. With two banners or more
// it moves on by itself 5 s after the last page change, wrapping at the end;
// a drag with the mouse or the touchpad holds it until it ends, and the
// wait then starts again in full. Time is the injected clock's (the app
// clock of the widget's scope when none was given).
class HomeActivityBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds autoAdvanceDelay{5000};
    static constexpr std::chrono::milliseconds advanceDuration{280};
    static constexpr int minimumHeight = 140;
    static constexpr int maxDecodeWidth = 2048;

    explicit HomeActivityBanner(QWidget *parent = nullptr);
    ~HomeActivityBanner() override;

    void setClock(std::shared_ptr<Clock> clock);
    // Shows `banners` starting at `selectedIndex` (clamped). The same count
    // keeps the pages and only moves to the index when it differs.
    void setBanners(QList<HomeBanner> banners, int selectedIndex);
    const QList<HomeBanner> &banners() const { return m_banners; }

    // The page in view (0 without banners).
    int currentPage() const;
    // Whether the user holds the pages by a drag.
    bool isDragging() const { return m_dragging; }
    bool autoAdvancePending() const { return m_timer.isActive(); }
    // The pill's text of the page in view ("2/3"); empty without banners.
    QString counterText() const;
    OrvatPageView *pageView() const;
    HomeBannerPage *page(int index) const;

    // The carousel's height at `width`: its titles on at most two bold lines
    // at the widget's text scale, never below 140.
    int heightFor(int width) const;
    static int heightFor(const QList<HomeBanner> &banners, int width, double textScale);
    // The width pictures are decoded at: `width` (the screen's when 0 or
    // less) times the pixel ratio, within 1 … 2048.
    static int cacheWidth(int width, qreal devicePixelRatio, int screenWidth);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pageChanged(int index);
    void bannerTapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Clock &clock();
    void rebuildPages();
    void rebindPages();
    void restartAutoPlay();
    void autoAdvance();
    void handlePageChanged(int index);
    void beginDrag();
    void endDrag();
    void refreshBackdrop();
    void refreshAccessibility();
    void applyDecodeWidth();
    int selectedClamped() const;
    int pageInView() const;

    QList<HomeBanner> m_banners;
    int m_selected = 0;
    std::shared_ptr<Clock> m_clock;
    OrvatPageController *m_controller;
    OrvatNetworkImage *m_backdrop;
    QPointer<OrvatPageView> m_view;
    TimerHandle m_timer;
    bool m_dragging = false;
    bool m_pressed = false;
    QPointF m_pressPos;
};

} // namespace orvat
