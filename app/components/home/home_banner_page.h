#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "app/models/home/home_content.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>
#include <chrono>

namespace orvat {

class Clock;
class OrvatNetworkImage;

// A banner title as the carousel sets it: bold white on at most two lines,
// the second cut with "…".
struct BannerTitleLayout
{
    QStringList lines;
    qreal height = 0;
    bool cut = false;
};
QFont bannerTitleFont(double textScale);
BannerTitleLayout layoutBannerTitle(const QString &title, const QFont &font, qreal width);

// One page of the carousel: the banner's picture darkened towards the bottom,
// its title beside the dots, and the "n/N" pill ("banner-page-<n - 1>") in
// the top right corner. The dots and the pill show the carousel's page in
// view: when it changes, the dots move over 180 ms (the new one widens and
// brightens as the old one narrows and dims) and the pill's text cross-fades,
// both linear, on the carousel's clock. A button for the keyboard and
// assistive technology; the carousel turns mouse taps into clicks, since the
// pages must let drags through.
class HomeBannerPage : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds indicatorDuration{180};

    // How one dot is drawn: its width and the white's opacity.
    struct DotLook
    {
        qreal width = 0;
        qreal opacity = 0;
    };

    explicit HomeBannerPage(QWidget *parent = nullptr);

    // `current` is the carousel's page in view, shown at once.
    void bind(const HomeBanner &banner, int index, int count, int current, double textScale,
              int decodeWidth);
    // The carousel moved to `current`: the dots and the pill follow on `clock`.
    void showCurrent(int current, Clock &clock);

    QString titleText() const { return m_title; }
    // The title's lines as painted.
    QStringList shownTitleLines() const;
    // The pill's text now ("2/3"); while it fades, the one it fades to.
    QString counterText() const;
    // 0: the previous text alone, 1: the current one alone.
    qreal counterFade() const { return m_fade; }
    DotLook dot(int index) const;
    int index() const { return m_index; }
    int current() const { return m_current; }
    OrvatNetworkImage *image() const { return m_image; }
    QWidget *pill() const;
    // Where the title and the dots sit.
    QRect titleRect() const;
    QRect dotsRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class Overlay;
    class Pill;
    friend class Overlay;

    void relayout();
    void paintOverlay(QPainter &painter);
    // The pill's name and the page's description follow the page in view;
    // set once a change, not on every frame of its fade.
    void nameCurrent();
    void applyFade(qreal fade);
    QString counterFor(int current) const;

    QString m_title;
    int m_index = 0;
    int m_count = 0;
    int m_current = 0;
    int m_previous = 0;
    qreal m_fade = 1.0;
    ClockAnimation m_indicator;
    double m_textScale = 1.0;
    OrvatNetworkImage *m_image;
    Overlay *m_overlay;
    Pill *m_pill;
    bool m_focusRing = false;
};

} // namespace orvat
