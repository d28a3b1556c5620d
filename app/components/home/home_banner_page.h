#pragma once

#include "app/models/home/home_content.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>

namespace orvat {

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
// its title beside the dots, and the "n/N" pill ("banner-page-<index>") in the
// top right corner. A button for the keyboard and assistive technology; the
// carousel turns mouse taps into clicks, since the pages must let drags
// through.
class HomeBannerPage : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HomeBannerPage(QWidget *parent = nullptr);

    void bind(const HomeBanner &banner, int index, int count, double textScale, int decodeWidth);

    QString titleText() const { return m_title; }
    // The title's lines as painted.
    QStringList shownTitleLines() const;
    QString counterText() const;
    int index() const { return m_index; }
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

    QString m_title;
    int m_index = 0;
    int m_count = 0;
    double m_textScale = 1.0;
    OrvatNetworkImage *m_image;
    Overlay *m_overlay;
    Pill *m_pill;
    bool m_focusRing = false;
};

} // namespace orvat
