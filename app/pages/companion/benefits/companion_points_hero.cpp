/*
 * Draws the points card by hand: caption, large number, optional extra lines and a star mark, with
 * a real button as its one child. geometryFor() works out the whole arrangement for a width, and
 * the height hints, the button's placement and the painting all take their positions from it, so
 * they agree. lines() supplies the texts in a fixed order that layout, painting and accessibility
 * rely on. Nothing is cached: the arrangement is computed again at each use, and the button is
 * moved after a resize or a font change.
 */
#include "companion_points_hero.h"

#include "app/components/companion/companion_button_look.h"
#include "app/components/home/home_text_scale.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <cmath>

namespace orvat {

namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;
constexpr int kMark = 56;
constexpr int kNumberSize = 34;
constexpr int kSmallestNumber = 12;

// Measuring and painting both use this font; a different one in either place would break the fit
// found in geometryFor().
QFont numberFont(int pixelSize)
{
    return orvatFont(pixelSize, 800);
}

} // namespace

// Positions are in widget coordinates, and sizes already include the text scale.
struct CompanionPointsHero::Geometry
{
    bool stacked = false;
    qreal scale = 1;
    QRect mark;
    int textLeft = 0;
    int textWidth = 0;
    int captionTop = 0;
    int numberTop = 0;
    int numberSize = kNumberSize;
    int linesTop = 0;
    int lineHeight = 0;
    int detailsTop = 0;
    int height = 0;
};

CompanionPointsHero::CompanionPointsHero(qint64 available, qint64 frozen, qint64 debt,
                                         std::function<void()> detailsAction, QWidget *parent)
    : QWidget(parent)
    , m_available(available)
    , m_frozen(frozen)
    , m_debt(debt)
{
    setObjectName(QStringLiteral("companion_points_hero"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask heightForWidth(), as the height depends on whether the card is
    // stacked and how far the number shrank.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QStringList shown = lines();
    // The first two lines, caption and number, form the name. The frozen and owed points, if there
    // are some, become the description.
    setAccessibleName(shown.mid(0, 2).join(QLatin1Char(' ')));
    setAccessibleDescription(shown.mid(2).join(QStringLiteral("，")));
    if (detailsAction) {
        m_details = new QPushButton(QStringLiteral("积分明细"), this);
        m_details->setObjectName(QStringLiteral("companion_points_details"));
        m_details->setAccessibleName(m_details->text());
        m_details->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        m_details->setLayoutDirection(Qt::RightToLeft); // the chevron after the text
        styleCompanionButton(m_details, CompanionButtonLook::Text);
        connect(m_details, &QPushButton::clicked, this, [detailsAction] { detailsAction(); });
    }
    placeDetails();
}

// Entries 0 and 1 are the caption and the number; what follows is optional. Other methods index by
// this order, so a new line belongs at the end. Amounts of zero or less are left out.
QStringList CompanionPointsHero::lines() const
{
    QStringList out{QStringLiteral("可用积分"), QString::number(m_available)};
    if (m_frozen > 0)
        out << QStringLiteral("冻结积分 ") + QString::number(m_frozen);
    if (m_debt > 0)
        out << QStringLiteral("待抵扣积分 ") + QString::number(m_debt);
    return out;
}

CompanionPointsHero::Geometry CompanionPointsHero::geometryFor(int width) const
{
    Geometry g;
    g.scale = homeTextScale(this);
    // The breakpoint grows with the text scale, so larger text switches to the stacked form at a
    // greater width.
    g.stacked = width < int(breakpoint * g.scale);
    const int mark = int(kMark * g.scale);
    const QFontMetrics caption(OrvatTextStyles::bodySmall.font(g.scale));
    g.lineHeight = caption.height();
    int top = kPadding;
    if (g.stacked) {
        g.mark = QRect(kPadding, top, mark, mark);
        top += mark + 8;
        g.textLeft = kPadding;
        g.textWidth = std::max(1, width - 2 * kPadding);
    } else {
        g.textLeft = kPadding;
        // Side by side at scale 1, a width of 360 leaves 360 - 32 - 56 - 12 = 260 for the text.
        // The lower bound of 1 keeps the width positive in a very narrow widget.
        g.textWidth = std::max(1, width - 2 * kPadding - mark - kGap);
    }
    g.captionTop = top;
    top += g.lineHeight + 4;
    // The number shrinks until it fits the width left for it.
    const QString number = QString::number(m_available);
    g.numberSize = int(kNumberSize * g.scale);
    // Tries one pixel size less at a time. The floor of kSmallestNumber ends the loop for a very
    // long number or a tiny width.
    while (g.numberSize > kSmallestNumber &&
           QFontMetrics(numberFont(g.numberSize)).horizontalAdvance(number) > g.textWidth)
        --g.numberSize;
    g.numberTop = top;
    top += QFontMetrics(numberFont(g.numberSize)).height();
    g.linesTop = top + 4;
    // Takes off the caption and the number, which have their own places. With frozen and owed
    // points both shown, 4 - 2 = 2 lines remain.
    const int extraLines = int(lines().size()) - 2;
    if (extraLines > 0)
        top = g.linesTop + extraLines * (g.lineHeight + 2);
    g.detailsTop = top + 6;
    // Without a button, the card ends below the last text and the 6 pixel gap is not counted.
    if (m_details)
        top = g.detailsTop + m_details->sizeHint().height();
    int height = top + kPadding;
    if (!g.stacked) {
        g.mark = QRect(width - kPadding - mark, (height - mark) / 2, mark, mark);
        // Even a short text column leaves room for the mark and its padding: at scale 1 at least
        // 56 + 2 * 16 = 88.
        height = std::max(height, mark + 2 * kPadding);
    }
    g.height = height;
    return g;
}

bool CompanionPointsHero::isStacked() const
{
    return geometryFor(width()).stacked;
}

int CompanionPointsHero::numberPixelSize() const
{
    return geometryFor(width()).numberSize;
}

QSize CompanionPointsHero::sizeHint() const
{
    const int w = 360;
    // Takes the height from the same calculation, so the hint fits the card as it would be laid
    // out at this width.
    return {w, heightForWidth(w)};
}

QSize CompanionPointsHero::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

int CompanionPointsHero::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

void CompanionPointsHero::placeDetails()
{
    if (!m_details)
        return;
    // The button is a child widget outside any layout, so it stays where it was until this runs
    // again. Its top depends on the width and the fonts.
    const Geometry g = geometryFor(width());
    const QSize hint = m_details->sizeHint();
    m_details->setGeometry(g.textLeft - 8, g.detailsTop, hint.width(), hint.height());
}

void CompanionPointsHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDetails();
}

void CompanionPointsHero::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The hints depend on font metrics, so the parent layout has to ask again. The button is
        // placed here as well because a font change need not lead to a resize.
        updateGeometry();
        placeDetails();
    }
}

void CompanionPointsHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometryFor(width());
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    // The mark: a tinted coin with a star.
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(g.mark);
    const QPointF centre = QRectF(g.mark).center();
    const qreal outer = g.mark.width() * 0.3;
    QPainterPath star;
    // Ten points, 36 degrees apart, starting straight up. Even ones lie on the outer radius and
    // odd ones at 0.45 of it: a 56 pixel mark gives 16.8 and 7.56.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : outer * 0.45;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    painter.setBrush(OrvatColors::brand);
    painter.drawPath(star);

    const QStringList shown = lines();
    const QFont small = OrvatTextStyles::bodySmall.font(g.scale);
    painter.setFont(small);
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(QRect(g.textLeft, g.captionTop, g.textWidth, g.lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, shown.at(0));
    const QFont number = numberFont(g.numberSize);
    painter.setFont(number);
    painter.setPen(OrvatColors::brand);
    painter.drawText(QRect(g.textLeft, g.numberTop, g.textWidth, QFontMetrics(number).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown.at(1));
    painter.setFont(small);
    painter.setPen(OrvatColors::text);
    int top = g.linesTop;
    for (int i = 2; i < shown.size(); ++i) {
        // Extra lines that are too wide end in an ellipsis; the number was shrunk to fit instead.
        painter.drawText(QRect(g.textLeft, top, g.textWidth, g.lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(small).elidedText(shown.at(i), Qt::ElideRight, g.textWidth));
        // Must stay the same step as in geometryFor(), or the lines would run into the button or
        // leave a gap above it.
        top += g.lineHeight + 2;
    }
}

} // namespace orvat
