#include "home_image_placeholder.h"

#include "app/constants/orvat_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr QColor kFill{0xE8, 0xF2, 0xED};
constexpr QColor kGradientFrom{0xEA, 0xF3, 0xEE};
constexpr QColor kGradientTo{0xDC, 0xEA, 0xE2};

// A head over shoulders.
void paintPerson(QPainter &painter, const QRectF &box)
{
    // The width serves as the unit for both axes, so the box has to be square.
    const qreal s = box.width();
    painter.drawEllipse(QPointF(box.center().x(), box.top() + s * 0.32), s * 0.2, s * 0.2);
    QPainterPath body;
    body.moveTo(box.left() + s * 0.14, box.bottom() - s * 0.08);
    // With both control points at 0.58 of the side, the curve peaks at about 0.67, below the
    // head's lower edge at 0.52, which leaves a gap between head and shoulders.
    body.cubicTo(box.left() + s * 0.14, box.top() + s * 0.58, box.right() - s * 0.14,
                 box.top() + s * 0.58, box.right() - s * 0.14, box.bottom() - s * 0.08);
    body.closeSubpath();
    painter.drawPath(body);
}

// A framed picture: hills under a sun.
void paintPicture(QPainter &painter, const QRectF &box, bool withSun)
{
    const qreal s = box.width();
    const QRectF frame = box.adjusted(s * 0.08, s * 0.16, -s * 0.08, -s * 0.16);
    QPainterPath outline;
    outline.addRoundedRect(frame, s * 0.08, s * 0.08);
    QPainterPath inner;
    inner.addRoundedRect(frame.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08), s * 0.03,
                         s * 0.03);
    // Taking the inner shape out leaves a ring 0.08 of the side thick, about 2.7 px at 34. The
    // hills and the sun stay inside it, so the translucent parts don't overlap and darken each
    // other.
    painter.drawPath(outline.subtracted(inner));
    QPainterPath hills;
    hills.moveTo(frame.left() + s * 0.1, frame.bottom() - s * 0.1);
    // The left peak reaches higher than the right one, at 45% of the frame's height from the top
    // against 58%.
    hills.lineTo(frame.left() + s * 0.32, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + s * 0.5, frame.bottom() - s * 0.22);
    hills.lineTo(frame.left() + s * 0.6, frame.top() + frame.height() * 0.58);
    hills.lineTo(frame.right() - s * 0.1, frame.bottom() - s * 0.1);
    hills.closeSubpath();
    painter.drawPath(hills);
    if (withSun)
        painter.drawEllipse(QPointF(frame.right() - s * 0.24, frame.top() + s * 0.22), s * 0.06,
                            s * 0.06);
}

} // namespace

HomeImagePlaceholder::HomeImagePlaceholder(HomeImagePlaceholderVariant variant, QWidget *parent)
    : QWidget(parent)
    , m_variant(variant)
{
    setObjectName(QStringLiteral("home-placeholder-") + variantName(variant));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(variant == HomeImagePlaceholderVariant::avatar ? QStringLiteral("头像")
                                                                     : QStringLiteral("图片"));
}

QString HomeImagePlaceholder::variantName(HomeImagePlaceholderVariant variant)
{
    switch (variant) {
    case HomeImagePlaceholderVariant::avatar:
        return QStringLiteral("avatar");
    case HomeImagePlaceholderVariant::banner:
        return QStringLiteral("banner");
    }
    // Reached only by a value outside the enumerators; the object name then ends after its dash.
    return {};
}

int HomeImagePlaceholder::markSize() const
{
    return m_variant == HomeImagePlaceholderVariant::avatar ? 28 : 34;
}

void HomeImagePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_variant == HomeImagePlaceholderVariant::avatar) {
        painter.fillRect(rect(), kFill);
    } else {
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, kGradientFrom);
        gradient.setColorAt(1, kGradientTo);
        painter.fillRect(rect(), gradient);
    }
    // The mark keeps its size until the widget is smaller: a banner of 200 by 20 gets a 20 px mark
    // instead of 34. An empty widget gives 0 and nothing more is drawn.
    const int side = std::min({markSize(), width(), height()});
    if (side <= 0)
        return;
    // Halves are kept as fractions, so an odd width still centres the mark exactly: 375 px wide
    // puts a 34 px mark at 170.5.
    const QRectF box(QPointF(width() / 2.0 - side / 2.0, height() / 2.0 - side / 2.0),
                     QSizeF(side, side));
    // Set after the background is filled, so only the mark is translucent.
    painter.setOpacity(0.48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brand);
    switch (m_variant) {
    case HomeImagePlaceholderVariant::avatar:
        paintPerson(painter, box);
        break;
    case HomeImagePlaceholderVariant::banner:
        paintPicture(painter, box, true);
        break;
    }
}

} // namespace orvat
