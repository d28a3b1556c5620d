/*
 * Draws and lays out the hall's blocks that are not cards: skeletons, the error of a first load
 * with its retry button, and centred texts. The skeletons are painted at fixed measures, while the
 * error and the text place their child widgets by hand in resizeEvent(). Size hints and placing
 * rely on the same insets, so a change to one needs the same change in the other.
 */
#include "hall_status_blocks.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr int kMarkSide = 40;
constexpr int kMarkToText = 10;
constexpr int kTextToButton = 12;
constexpr QColor kLine{0xF0, 0xF0, 0xED};
} // namespace

HallRankingSkeleton::HallRankingSkeleton(QWidget *parent)
    : QWidget(parent)
{
    // The height is fixed at 90 + 11 = 101, so the gap below a card is part of the widget and
    // needs no layout spacing.
    setFixedHeight(cardHeight + marginBelow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("正在加载"));
}

QSize HallRankingSkeleton::sizeHint() const
{
    return {358, cardHeight + marginBelow};
}

void HallRankingSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 wide outline on pixel centres, so it stays inside the
    // widget.
    const QRectF card = QRectF(0, 0, width(), cardHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    painter.drawRoundedRect(card, 15, 15);
    painter.setPen(Qt::NoPen);
    const qreal middle = cardHeight / 2.0;
    painter.setBrush(OrvatColors::brandTint);
    // The circle is 54 across and starts at x 48, so its centre is at 75 and the bars begin 12
    // after it, at 114.
    painter.drawEllipse(QPointF(48 + 27, middle), 27, 27);
    painter.setBrush(kLine);
    const qreal left = 48 + 54 + 12;
    // The two bars of 11 with 8 between are 30 high together: with the middle at 45 they start at
    // 30 and 49.
    const qreal top = middle - (11 + 8 + 11) / 2.0;
    painter.drawRoundedRect(QRectF(left, top, 100, 11), 8, 8);
    painter.drawRoundedRect(QRectF(left, top + 19, 150, 11), 8, 8);
}

HallSkeletonColumn::HallSkeletonColumn(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("hall-skeleton"));
    setAccessibleName(QStringLiteral("正在加载"));
    auto *layout = new QVBoxLayout(this);
    // These insets come back as 14 and 24 in sizeHint(): 14 + 5 * 101 + 24 = 543.
    layout->setContentsMargins(16, 14, 16, 24);
    layout->setSpacing(0);
    for (int i = 0; i < count; ++i)
        layout->addWidget(new HallRankingSkeleton(this));
    layout->addStretch(1);
}

QSize HallSkeletonColumn::sizeHint() const
{
    return {390, 14 + count * (HallRankingSkeleton::cardHeight + HallRankingSkeleton::marginBelow) +
                     24};
}

HallInitialError::HallInitialError(QWidget *parent)
    : QWidget(parent)
    , m_text(new OrvatLabel(QStringLiteral("名人堂暂时没有加载出来"), this))
    , m_retry(new QPushButton(QStringLiteral("再试一次"), this))
{
    setObjectName(QStringLiteral("hall-initial-error"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(OrvatTextStyles::bodyMedium.font());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::text);
    m_text->setPalette(palette);
    m_retry->setObjectName(QStringLiteral("hall-retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFont(orvatFont(14, 500));
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; "
                       "border-radius: 20px; padding: 0 20px; min-height: 40px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 2px solid %1; }")
            .arg(OrvatColors::brand.name(), OrvatColors::outline.name(),
                 OrvatColors::brandTint.name()));
    connect(m_retry, &QPushButton::clicked, this, &HallInitialError::retry);
}

int HallInitialError::contentHeight() const
{
    return kMarkSide + kMarkToText + m_text->sizeHint().height() + kTextToButton +
           m_retry->sizeHint().height();
}

QSize HallInitialError::sizeHint() const
{
    // The 32 is the 16 that markRect() keeps free above the mark, and the same again below.
    return {240, contentHeight() + 32};
}

QRect HallInitialError::markRect() const
{
    // Centred when there is room, else 16 from the top: with a content height of 120, a height of
    // 300 gives 90 and a height of 130 gives 16 instead of 5.
    const int top = std::max(16, (height() - contentHeight()) / 2);
    return {(width() - kMarkSide) / 2, top, kMarkSide, kMarkSide};
}

void HallInitialError::resizeEvent(QResizeEvent *)
{
    const QRect mark = markRect();
    const int textHeight = m_text->sizeHint().height();
    // QRect::bottom() is top + height - 1, so the 1 is added back before the gap. The button below
    // is placed from the text's geometry, so the text has to be set first.
    m_text->setGeometry(16, mark.bottom() + 1 + kMarkToText, std::max(0, width() - 32), textHeight);
    const QSize hint = m_retry->sizeHint();
    m_retry->setGeometry((width() - hint.width()) / 2,
                         m_text->geometry().bottom() + 1 + kTextToButton, hint.width(),
                         hint.height());
}

void HallInitialError::paintEvent(QPaintEvent *)
{
    // A cloud with a slash: nothing came from the service.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = markRect();
    painter.setPen(QPen(OrvatColors::secondaryText, 2.4, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal w = box.width();
    QPainterPath cloud;
    cloud.moveTo(box.left() + w * 0.25, box.top() + w * 0.75);
    // Angles are in degrees and a negative sweep runs clockwise; arcTo() joins the current point
    // to the arc's start by a straight line, so the three arcs, left, middle and right, make one
    // outline.
    cloud.arcTo(QRectF(box.left() + w * 0.05, box.top() + w * 0.42, w * 0.33, w * 0.33), 270, -180);
    cloud.arcTo(QRectF(box.left() + w * 0.22, box.top() + w * 0.2, w * 0.5, w * 0.5), 180, -150);
    cloud.arcTo(QRectF(box.left() + w * 0.6, box.top() + w * 0.42, w * 0.33, w * 0.33), 90, -180);
    cloud.closeSubpath();
    painter.drawPath(cloud);
    painter.drawLine(QPointF(box.left() + w * 0.15, box.top() + w * 0.12),
                     QPointF(box.right() - w * 0.15, box.bottom() - w * 0.1));
}

HallCentredText::HallCentredText(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_label(new OrvatLabel(this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(look == Look::notice ? orvatFont(12) : OrvatTextStyles::bodyMedium.font());
    // The theme's style sheet colours labels; this one is secondary text.
    m_label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(OrvatColors::secondaryText.name()));
    setObjectName(look == Look::notice ? QStringLiteral("hall-notice")
                                       : QStringLiteral("hall-empty"));
}

void HallCentredText::setText(const QString &text)
{
    m_label->setText(text);
    m_label->setAccessibleName(text);
    // heightForWidth() depends on the text, so the parent layout has to ask again.
    updateGeometry();
    resizeEvent(nullptr);
}

QString HallCentredText::text() const
{
    return m_label->text();
}

int HallCentredText::heightForWidth(int width) const
{
    // No text takes no height, so a notice without words leaves no gap.
    if (m_label->text().isEmpty())
        return 0;
    // The empty look has 16 above and below its text, the notice has 8 above and none below: one
    // line of 20 gives 52 and 28.
    if (m_look == Look::empty)
        return m_label->heightForWidth(std::max(0, width - 32)) + 32;
    return 8 + m_label->heightForWidth(std::max(0, width - 32));
}

QSize HallCentredText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 390;
    return {width, heightForWidth(width)};
}

void HallCentredText::resizeEvent(QResizeEvent *)
{
    if (m_look == Look::notice)
        m_label->setGeometry(16, 8, std::max(0, width() - 32), std::max(0, height() - 8));
    else
        m_label->setGeometry(16, 0, std::max(0, width() - 32), height());
}

} // namespace orvat
