/*
 * Builds one carousel page from three stacked children: the picture, an overlay that paints the
 * shade, title and dots, and the counter pill. bind() puts the page in a settled state at once,
 * while showCurrent() starts a fade whose steps run through applyFade(), which feeds the pill and
 * repaints the overlay. Dots and pill both work from m_previous, m_current and m_fade, so they
 * move in step. bind() has to come before showCurrent(), which clamps its argument to the count
 * bind() stored. Title and dot positions aren't cached but worked out from the page's current
 * size.
 */
#include "home_banner_page.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"
#include "home_image_placeholder.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kSide = 16;
constexpr int kBottom = 12;
constexpr int kDotGap = 6;
constexpr int kDotHeight = 6;
constexpr int kDotWide = 20;
constexpr int kTitleToDots = 8;
constexpr int kPillTop = 10;
constexpr int kPillRight = 12;
constexpr qreal kDimDot = 0.54;

// One wide dot plus a narrow dot and a gap for each of the others: 3 pages give 20 + 2 * (6 + 6) =
// 44 px. The sum also holds during a fade, because one dot loses the width the other gains.
int dotsWidth(int count)
{
    if (count <= 0)
        return 0;
    return kDotWide + (count - 1) * (kDotHeight + kDotGap);
}

QFont pillFont()
{
    return orvatFont(11, 600);
}

} // namespace

// Measuring and painting both take the font from here, so line breaks found in one hold in the
// other. The text scale changes the size only; the letter spacing stays at 0.2 px.
QFont bannerTitleFont(double textScale)
{
    QFont font = orvatFont(16 * textScale, 700);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}

// Breaks the title into at most two lines and adds up their heights. An empty title gives no lines
// and height 0, and widths below 1 are raised to 1 so that a very narrow page still gets a layout.
BannerTitleLayout layoutBannerTitle(const QString &title, const QFont &font, qreal width)
{
    BannerTitleLayout out;
    if (title.isEmpty())
        return out;
    width = std::max<qreal>(1, width);
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
        // A third line is laid out only as proof that the title doesn't fit; it is neither
        // returned nor counted in the height.
        if (lines.size() > 2)
            break;
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    for (int i = 0; i < std::min<qsizetype>(2, lines.size()); ++i) {
        const QTextLine &line = lines[i];
        QString text = title.mid(line.textStart(), line.textLength());
        if (i == 1 && lines.size() > 2) {
            // The elision starts from all the text left after the first line, not from the second
            // line's own words, since those alone would fit and get no "…".
            text = metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, width);
            out.cut = true;
        }
        out.lines.append(text.trimmed());
        out.height += line.height();
    }
    return out;
}

// A widget paints beneath its children, so shade, title and dots drawn by the page itself would be
// hidden by the picture. This child sits above the picture and hands its painter back to the page.
class HomeBannerPage::Overlay : public QWidget
{
public:
    explicit Overlay(HomeBannerPage *page)
        : QWidget(page)
        , m_page(page)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_page->paintOverlay(painter);
    }

private:
    HomeBannerPage *m_page;
};

// The "n/N" pill. While the page in view changes, the old pill fades out as
// the new one fades in over it.
class HomeBannerPage::Pill : public QWidget
{
public:
    explicit Pill(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setTexts(const QString &previous, const QString &current, qreal fade)
    {
        m_previous = previous;
        m_text = current;
        m_fade = fade;
        // During a fade the widget takes the larger size of the two texts, so going from "10/12"
        // to "9/12" doesn't clip the outgoing pill. Once settled, the invalid QSize() leaves the
        // current text's size as it is.
        const QSize size = sizeFor(current).expandedTo(fade < 1.0 ? sizeFor(previous) : QSize());
        if (size != this->size())
            setFixedSize(size);
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_fade < 1.0)
            paintPill(painter, m_previous, 1.0 - m_fade);
        paintPill(painter, m_text, m_fade);
    }

private:
    static QSize sizeFor(const QString &text)
    {
        const QFontMetricsF metrics(pillFont());
        // Rounded up so the text isn't cut, with 8 px of padding at each side and 4 px above and
        // below.
        return {int(std::ceil(metrics.horizontalAdvance(text))) + 16,
                int(std::ceil(metrics.height())) + 8};
    }

    void paintPill(QPainter &painter, const QString &text, qreal opacity)
    {
        if (opacity <= 0)
            return;
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(0.32 * 255)));
        QRectF box(QPointF(), QSizeF(sizeFor(text)));
        // Both pills share the right edge, so texts of different widths fade over each other
        // without the corner gap changing.
        box.moveTopRight(QPointF(width(), 0));
        const qreal radius = box.height() / 2.0;
        painter.drawRoundedRect(box, radius, radius);
        painter.setFont(pillFont());
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
        painter.setOpacity(1.0);
    }

    QString m_previous;
    QString m_text;
    qreal m_fade = 1.0;
};

// The image, overlay and pill all let mouse events through, so the page beneath them is what
// receives the pointer. The error builder makes a new placeholder on each call, apart from the one
// set for loading.
HomeBannerPage::HomeBannerPage(QWidget *parent)
    : QAbstractButton(parent)
    , m_image(new OrvatNetworkImage(QString(), this))
    , m_overlay(new Overlay(this))
    , m_pill(new Pill(this))
{
    installAccessibleButtons();
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_image->setFit(ImageFit::Cover);
    m_image->setPlaceholder(new HomeImagePlaceholder(HomeImagePlaceholderVariant::banner));
    m_image->setErrorBuilder(
        [] { return new HomeImagePlaceholder(HomeImagePlaceholderVariant::banner); });
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Shows a banner without animation. A title of nothing but spaces gets the generic accessible
// name, and a count of 0 leaves the current index at 0.
void HomeBannerPage::bind(const HomeBanner &banner, int index, int count, int current,
                          double textScale, int decodeWidth)
{
    m_title = banner.title;
    m_index = index;
    m_count = count;
    m_textScale = textScale;
    setObjectName(QStringLiteral("home-banner-page-%1").arg(index));
    m_image->setDecodeSize(QSize(decodeWidth, 0));
    m_image->setAddress(banner.imageUrl);
    setAccessibleName(m_title.trimmed().isEmpty() ? QStringLiteral("活动") : m_title);
    // A fade still running would go on calling applyFade() and overwrite the settled state set
    // below.
    m_indicator.stop();
    m_current = std::clamp(current, 0, std::max(0, count - 1));
    m_previous = m_current;
    nameCurrent();
    applyFade(1.0);
    relayout();
}

// Starts the fade to another page; the page already shown is ignored, so repeated calls don't
// restart it. If 0 to 1 is interrupted by 2 at fade 0.3, the new fade runs from 0 to 2; at 0.7 it
// runs from 1 to 2.
void HomeBannerPage::showCurrent(int current, Clock &clock)
{
    current = std::clamp(current, 0, std::max(0, m_count - 1));
    if (current == m_current)
        return;
    // A change during a change starts from what is on screen now.
    m_previous = m_fade < 0.5 ? m_previous : m_current;
    m_current = current;
    nameCurrent();
    applyFade(0.0);
    m_indicator.start(clock, 0.0, 1.0, indicatorDuration, QEasingCurve(QEasingCurve::Linear),
                      [this](qreal fade) { applyFade(fade); });
}

// The object name counts from 0 and the spoken text from 1: index 1 of 3 gives "banner-page-1" and
// "2/3".
void HomeBannerPage::nameCurrent()
{
    m_pill->setObjectName(QStringLiteral("banner-page-%1").arg(m_current));
    m_pill->setAccessibleName(counterText());
    setAccessibleDescription(counterText());
}

void HomeBannerPage::applyFade(qreal fade)
{
    m_fade = fade;
    m_pill->setTexts(counterFor(m_previous), counterText(), fade);
    // Setting the texts may have changed the pill's width, so it is moved afterwards to keep its
    // right edge 12 px from the page's.
    m_pill->move(width() - kPillRight - m_pill->width(), kPillTop);
    m_overlay->update();
}

// Blends the dot's look before and after the change. Halfway through, both dots involved are 13 px
// wide at opacity 0.77, while the others have equal ends and stay put.
HomeBannerPage::DotLook HomeBannerPage::dot(int index) const
{
    const auto look = [index](int current) {
        return index == current ? DotLook{qreal(kDotWide), 1.0}
                                : DotLook{qreal(kDotHeight), kDimDot};
    };
    const DotLook from = look(m_previous);
    const DotLook to = look(m_current);
    if (m_fade >= 1.0)
        return to;
    return {from.width + (to.width - from.width) * m_fade,
            from.opacity + (to.opacity - from.opacity) * m_fade};
}

QWidget *HomeBannerPage::pill() const
{
    return m_pill;
}

QString HomeBannerPage::counterText() const
{
    return counterFor(m_current);
}

QString HomeBannerPage::counterFor(int current) const
{
    return QStringLiteral("%1/%2").arg(current + 1).arg(m_count);
}

// The title keeps clear of the dots and grows upwards from 12 px above the bottom. A 390 px page
// with 3 dots leaves it 390 - 32 - 44 - 8 = 306 px.
QRect HomeBannerPage::titleRect() const
{
    const int textWidth = std::max(1, width() - 2 * kSide - dotsWidth(m_count) - kTitleToDots);
    const BannerTitleLayout title =
        layoutBannerTitle(m_title, bannerTitleFont(m_textScale), textWidth);
    const int h = int(std::ceil(title.height));
    return {kSide, height() - kBottom - h, textWidth, h};
}

QRect HomeBannerPage::dotsRect() const
{
    const QRect title = titleRect();
    const int w = dotsWidth(m_count);
    const int bottom = height() - kBottom;
    // Centres the dots on the title block, be it one line or two. Without a title they rest on the
    // bottom margin: at height 140 the row starts at 122 and ends at 128.
    const int centre = title.height() > 0 ? title.bottom() - title.height() / 2 : bottom - 3;
    return {width() - kSide - w, centre - kDotHeight / 2, w, kDotHeight};
}

QStringList HomeBannerPage::shownTitleLines() const
{
    return layoutBannerTitle(m_title, bannerTitleFont(m_textScale), titleRect().width()).lines;
}

void HomeBannerPage::relayout()
{
    m_image->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_pill->move(width() - kPillRight - m_pill->width(), kPillTop);
    // The order matters: the overlay goes above the picture, then the pill above the overlay, so
    // the shade doesn't darken it.
    m_overlay->raise();
    m_pill->raise();
}

void HomeBannerPage::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayout();
}

// QAbstractButton leaves this pure virtual, so the class needs a body even with nothing to draw.
void HomeBannerPage::paintEvent(QPaintEvent *)
{
    // The picture and the overlay cover the page.
}

void HomeBannerPage::paintOverlay(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.2, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, qRound(0.7 * 255)));
    painter.fillRect(rect(), shade);

    const QRect box = titleRect();
    const QFont font = bannerTitleFont(m_textScale);
    const BannerTitleLayout title = layoutBannerTitle(m_title, font, box.width());
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    qreal y = box.top();
    const qreal lineHeight = title.lines.isEmpty() ? 0 : title.height / title.lines.size();
    for (const QString &line : title.lines) {
        // drawText() takes the baseline, so the ascent is added, and half the spare line height
        // centres the glyphs in their line.
        painter.drawText(
            QPointF(box.left(), y + metrics.ascent() + (lineHeight - metrics.height()) / 2), line);
        y += lineHeight;
    }

    const QRect dots = dotsRect();
    painter.setPen(Qt::NoPen);
    qreal x = dots.left();
    for (int i = 0; i < m_count; ++i) {
        const DotLook look = dot(i);
        QColor colour = Qt::white;
        colour.setAlphaF(float(look.opacity));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, dots.top(), look.width, kDotHeight), kDotHeight / 2.0,
                                kDotHeight / 2.0);
        // Steps by the dot's width at this moment, so the dots between the shrinking and the
        // growing one slide along during a fade.
        x += look.width + kDotGap;
    }

    if (m_focusRing) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
    }
}

void HomeBannerPage::keyPressEvent(QKeyEvent *event)
{
    // Plain Return and Enter click here and stop, so the base class doesn't see them; other keys,
    // Space among them, go on to it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HomeBannerPage::focusInEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    m_overlay->update();
}

void HomeBannerPage::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    m_overlay->update();
}

} // namespace orvat
