/*
 * Builds the widgets of the benefit pages: some are painted by hand, others composed of labels and
 * buttons. The steps row, the balance card and the coupon ticket share one way of adapting. Their
 * constructors build the children and end with a call to arrange(), which compares the width with
 * a breakpoint scaled by the text size and turns the layout into a row or a column; resizeEvent()
 * repeats that for each new width. The ticket also answers heightForWidth() with the same
 * breakpoint, so the height it asks for belongs to the direction arrange() will choose. Actions
 * passed to the buttons and the ticket may be empty, in which case a click does nothing.
 */
#include "companion_benefit_widgets.h"

#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/home/home_text_scale.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>

namespace orvat {

namespace {

// The colour goes in through the palette, so a style sheet that sets a text colour wins over it;
// the ticket adds its own style sheet for that reason. The label has no parent until the caller
// adds it to a layout. The accessible name is fixed here, so a later setText() would leave the old
// text being read out.
QLabel *styledLabel(const QString &text, const OrvatTextStyle &style, const QColor &color,
                    Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(style.font());
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// The button itself is the connection's context, so the copied action lives as long as the button
// does. An empty action leaves the button clickable without effect.
QPushButton *textButton(const QString &text, std::function<void()> action)
{
    auto *button = new QPushButton(text);
    button->setAccessibleName(text);
    styleCompanionButton(button, CompanionButtonLook::Text);
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action)
            action();
    });
    return button;
}

constexpr int kAmountBlockWidth = 96;
constexpr int kAmountPixelSize = 20;
constexpr int kSmallestAmount = 10;

// Larger text needs more room, so limits grow with it and layouts stack earlier. The result is cut
// to whole pixels: 270 at a text scale of 1.25 is 337.5 and gives 337.
int scaled(const QWidget *widget, int breakpoint)
{
    return int(breakpoint * homeTextScale(widget));
}

QWidget *step(int number, const QString &title, const QString &line)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto *circle = styledLabel(QString::number(number), OrvatTextStyles::labelMedium,
                               OrvatColors::surface, Qt::AlignCenter);
    circle->setWordWrap(false);
    circle->setFixedSize(28, 28);
    // The radius is half of the fixed 28 pixel side, which turns the square label into a disc;
    // change both together.
    circle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 14px;").arg(OrvatColors::brand.name()));
    // Replaces the bare digit that styledLabel() set, so step 1 is read out as 第1步.
    circle->setAccessibleName(QStringLiteral("第%1步").arg(number));
    column->addWidget(circle, 0, Qt::AlignHCenter);
    QLabel *heading =
        styledLabel(title, OrvatTextStyles::bodyLarge, OrvatColors::text, Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(
        styledLabel(line, OrvatTextStyles::bodySmall, OrvatColors::secondaryText, Qt::AlignCenter));
    return box;
}

} // namespace

CompanionGiftIllustration::CompanionGiftIllustration(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion_gift_illustration"));
    setAccessibleName(QStringLiteral("邀请礼物"));
    setFixedHeight(drawingHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CompanionGiftIllustration::sizeHint() const
{
    return {240, drawingHeight};
}

// Every length is a fraction of size, so the drawing keeps its proportions at any width. At 240 by
// 170 the height allows 122.4 and the width 120, so size is 120 and the centre lies at (120,
// 94.6). The halo then reaches from about y 20 to y 169 and just fits the fixed height.
void CompanionGiftIllustration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // A soft halo, the box, its lid and the ribbon with a bow on top.
    const qreal size = std::min(area.height() * 0.72, area.width() * 0.5);
    const QPointF centre(area.center().x(), area.center().y() + size * 0.08);
    QColor halo = OrvatColors::brandTint;
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, size * 0.85, size * 0.62);

    const QRectF box(centre.x() - size * 0.42, centre.y() - size * 0.12, size * 0.84, size * 0.5);
    // The lid ends 0.10 of size above the centre while the box starts 0.12 above it, so they
    // overlap by 0.02, or 2.4 pixels at size 120, and no gap shows between them. The lid is also
    // wider, 0.96 against 0.84.
    const QRectF lid(centre.x() - size * 0.48, centre.y() - size * 0.28, size * 0.96, size * 0.18);
    painter.setBrush(OrvatColors::brand);
    painter.drawRoundedRect(box, size * 0.04, size * 0.04);
    painter.setBrush(OrvatColors::brand.lighter(115));
    painter.drawRoundedRect(lid, size * 0.04, size * 0.04);

    const qreal band = size * 0.12;
    painter.setBrush(OrvatColors::surface);
    // One strip runs from the top of the lid to the bottom of the box, so it must be painted after
    // both of them.
    painter.drawRect(QRectF(centre.x() - band / 2, lid.top(), band, box.bottom() - lid.top()));

    // Two mirrored loops, each a single cubic curve that leaves the knot and returns to it. The
    // control points only pull the curve, so the loops stay smaller than the offsets suggest.
    QPainterPath bow;
    const QPointF knot(centre.x(), lid.top());
    bow.moveTo(knot);
    bow.cubicTo(knot + QPointF(-size * 0.34, -size * 0.3),
                knot + QPointF(-size * 0.36, size * 0.02), knot);
    bow.moveTo(knot);
    bow.cubicTo(knot + QPointF(size * 0.34, -size * 0.3), knot + QPointF(size * 0.36, size * 0.02),
                knot);
    // Without this the fill brush still set from the ribbon would paint the inside of the loops.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OrvatColors::surface, band * 0.55, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(bow);
    // The same path is stroked a second time with a thin dark line along the middle of the wide
    // ribbon stroke. The lower bound of 1 keeps that line visible when size is below about 67.
    painter.setPen(QPen(OrvatColors::brand.darker(115), std::max(1.0, size * 0.015)));
    painter.drawPath(bow);
}

CompanionInvitationSteps::CompanionInvitationSteps(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("companion_invitation_steps"));
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setSpacing(8);
    m_layout->addWidget(
        step(1, QStringLiteral("分享邀请"), QStringLiteral("分享你的专属邀请链接")));
    m_layout->addWidget(
        step(2, QStringLiteral("首次打开"), QStringLiteral("新用户下载并首次打开")));
    m_layout->addWidget(
        step(3, QStringLiteral("审核发放"), QStringLiteral("平台核验资格，复核后发放")));
    // Gives m_stacked and the direction a first value from the width the widget has before it is
    // laid out; resizeEvent() corrects both once the real width is known.
    arrange(width());
}

void CompanionInvitationSteps::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void CompanionInvitationSteps::arrange(int width)
{
    // The comparison is strict: at a text scale of 1 a width of 269 stacks the steps and 270 still
    // keeps them in a row.
    m_stacked = width < scaled(this, breakpoint);
    const auto direction = m_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

CompanionInvitationBalance::CompanionInvitationBalance(
    const QString &pendingText, const QString &cashText, std::function<void()> recordsAction,
    std::function<void()> incomeAction, std::function<void()> rulesAction, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion_invitation_balance"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);

    // Builds one caption over one value and hands the value label back through the reference
    // parameter, which is how m_pending and m_cash are set. The value stays on one line, and its
    // accessible name includes the caption because a bare sum would not tell which of the two it
    // is.
    const auto amount = [](const QString &caption, const QString &value, const QColor &color,
                           QLabel *&label) {
        auto *box = new QWidget;
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(
            styledLabel(caption, OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
        label = styledLabel(value, OrvatTextStyles::titleLarge, color);
        label->setWordWrap(false);
        label->setAccessibleName(caption + QStringLiteral(" ") + value);
        lines->addWidget(label);
        return box;
    };
    m_amounts = new QBoxLayout(QBoxLayout::LeftToRight);
    m_amounts->setSpacing(12);
    // Both amounts get stretch 1 and the divider none, so the two share the remaining width
    // evenly.
    m_amounts->addWidget(
        amount(QStringLiteral("待审核"), pendingText, OrvatColors::text, m_pending), 1);
    m_divider = new QWidget;
    m_divider->setFixedWidth(1);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(OrvatColors::outline.name()));
    m_amounts->addWidget(m_divider);
    m_amounts->addWidget(amount(QStringLiteral("可提现"), cashText, OrvatColors::brand, m_cash), 1);
    column->addLayout(m_amounts);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    m_records = textButton(QStringLiteral("奖励记录"), std::move(recordsAction));
    m_records->setObjectName(QStringLiteral("companion_invitation_records"));
    actions->addWidget(m_records);
    // Tested before the action is moved into the button. Without a rules action no button is made
    // and rulesButton() returns null, so callers must check it.
    if (rulesAction) {
        m_rules = textButton(QStringLiteral("活动规则"), std::move(rulesAction));
        m_rules->setObjectName(QStringLiteral("companion_invitation_rules"));
        actions->addWidget(m_rules);
    }
    // The stretch keeps the text buttons at the left and pushes the outlined button to the right
    // end.
    actions->addStretch(1);
    m_income = new QPushButton(QStringLiteral("查看提现"));
    m_income->setObjectName(QStringLiteral("companion_invitation_income"));
    m_income->setAccessibleName(m_income->text());
    styleCompanionButton(m_income, CompanionButtonLook::Outlined);
    connect(m_income, &QPushButton::clicked, this, [incomeAction] {
        if (incomeAction)
            incomeAction();
    });
    actions->addWidget(m_income);
    column->addLayout(actions);
    // Has to come after m_amounts and m_divider are created, since arrange() uses both.
    arrange(width());
}

void CompanionInvitationBalance::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // The half pixel inset centres the 1 pixel outline on whole pixels; on the bare rectangle half
    // of the line would fall outside the widget and be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void CompanionInvitationBalance::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void CompanionInvitationBalance::arrange(int width)
{
    m_stacked = width < scaled(this, breakpoint);
    const auto direction = m_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_amounts->direction() != direction)
        m_amounts->setDirection(direction);
    // The divider is a 1 pixel wide upright line that only makes sense between two columns. Hidden
    // widgets take no room in the layout, so the stacked amounts have just the spacing between
    // them.
    m_divider->setVisible(!m_stacked);
}

CompanionBenefitNote::CompanionBenefitNote(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion_benefit_note"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *mark = styledLabel(QStringLiteral("i"), OrvatTextStyles::labelMedium,
                             OrvatColors::surface, Qt::AlignCenter);
    mark->setWordWrap(false);
    mark->setFixedSize(18, 18);
    mark->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 9px;").arg(OrvatColors::brand.name()));
    mark->setAccessibleName(QStringLiteral("说明"));
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(styledLabel(text, OrvatTextStyles::bodySmall, OrvatColors::text), 1);
}

void CompanionBenefitNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    // With no pen there is no outline to keep inside, so the whole rectangle is used without the
    // half pixel inset of the balance card.
    painter.drawRoundedRect(rect(), 12, 12);
}

// The ticket is a button that paints itself: the text given to setText() is not drawn by
// paintEvent(), and what is seen comes from the child labels. The optional action widget is a
// child of its own, so it handles its clicks apart from the ticket's tapAction.
CompanionCouponTicket::CompanionCouponTicket(const Content &content, QWidget *action,
                                             std::function<void()> tapAction, QWidget *parent)
    : QAbstractButton(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("companion_coupon_ticket"));
    setText(content.title);
    setAccessibleName(content.title);
    // The labels are separate children, so their texts are gathered here for a screen reader that
    // stops at the ticket itself.
    setAccessibleDescription(
        QStringList{content.amount, content.condition, content.validity, content.status}.join(
            QStringLiteral("，")));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [tapAction] {
        if (tapAction)
            tapAction();
    });
    // No margin on the left, top or bottom lets the tinted amount block reach the ticket's edge;
    // only the right end keeps 8 pixels.
    m_layout->setContentsMargins(0, 0, 8, 0);
    m_layout->setSpacing(8);

    m_amountBlock = new QWidget;
    m_amountBlock->setObjectName(QStringLiteral("companion_coupon_amount"));
    // The id selector keeps the gradient off the labels inside the block, so it must match the
    // object name set above. The 12 pixel corners repeat the radius that paintEvent() uses for the
    // ticket's outline.
    m_amountBlock->setStyleSheet(
        QStringLiteral("#companion_coupon_amount { background: qlineargradient(x1:0, y1:0, x2:1, "
                       "y2:1, stop:0 %1, stop:1 %2); border-top-left-radius: 12px; "
                       "border-bottom-left-radius: 12px; }")
            .arg(OrvatColors::brand.name(), OrvatColors::brand.lighter(130).name()));
    auto *amountColumn = new QVBoxLayout(m_amountBlock);
    amountColumn->setContentsMargins(8, 12, 8, 12);
    QLabel *amount = styledLabel(content.amount, OrvatTextStyles::titleLarge, OrvatColors::surface,
                                 Qt::AlignCenter);
    amount->setWordWrap(false);
    // The block's style sheet would otherwise give it the default text colour.
    amount->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(OrvatColors::surface.name()));
    amountColumn->addWidget(amount);
    m_amount = amount;
    m_layout->addWidget(m_amountBlock);

    auto *texts = new QWidget;
    m_texts = texts;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(2);
    QLabel *title = styledLabel(content.title, OrvatTextStyles::bodyLarge, OrvatColors::text);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(
        styledLabel(content.condition, OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
    column->addWidget(
        styledLabel(content.validity, OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
    m_status = styledLabel(content.status, OrvatTextStyles::labelMedium, content.statusColor);
    // The app's style sheet would otherwise win over the palette.
    if (content.statusColor.isValid())
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(content.statusColor.name()));
    m_status->setObjectName(QStringLiteral("companion_coupon_status"));
    column->addWidget(m_status);
    // Taps on the texts reach the ticket. The short lines stay whole: a
    // wrapped line inside the side-by-side row is not given its height.
    for (QLabel *label : texts->findChildren<QLabel *>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (label != title)
            label->setWordWrap(false);
    }
    // The amount label lies outside the texts widget, so the loop above does not reach it and it
    // has to be made transparent to the mouse here.
    amount->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(texts, 1);
    // When there is no action m_action stays null, and heightForWidth() relies on that to leave
    // out its width and spacing.
    if (action) {
        auto *actionBox = new QWidget;
        m_action = actionBox;
        auto *actionLine = new QHBoxLayout(actionBox);
        actionLine->setContentsMargins(0, 0, 0, 0);
        actionLine->addWidget(action);
        m_layout->addWidget(actionBox, 0, Qt::AlignVCenter);
    }
    // Runs last because arrange() resizes the amount block and picks the amount's font, so both
    // must already exist.
    arrange(width());
}

QString CompanionCouponTicket::statusText() const
{
    return m_status->text();
}

int CompanionCouponTicket::amountPixelSize() const
{
    return m_amount->font().pixelSize();
}

QSize CompanionCouponTicket::sizeHint() const
{
    return m_layout->sizeHint();
}

QSize CompanionCouponTicket::minimumSizeHint() const
{
    return m_layout->minimumSize();
}

// Decides by the width it is asked about and not by m_stacked, because a parent layout may ask
// before the ticket has been resized to that width.
int CompanionCouponTicket::heightForWidth(int width) const
{
    if (width < scaled(this, breakpoint))
        return m_layout->totalHeightForWidth(width);
    // Side by side: the texts wrap in what the amount block and the action leave.
    const QMargins margins = m_layout->contentsMargins();
    // At a text scale of 1 a ticket 360 wide leaves 360 - 0 - 8 - 96 - 8 = 248 for the texts, and
    // an action 80 wide takes another 88, leaving 160. These terms mirror the row's margins,
    // spacing and block width, so a change to the layout has to be made here too.
    int textsWidth = width - margins.left() - margins.right() - scaled(this, kAmountBlockWidth) -
                     m_layout->spacing();
    if (m_action)
        textsWidth -= m_action->sizeHint().width() + m_layout->spacing();
    // Very narrow tickets can make the difference zero or negative, hence the minimum of 1. The
    // row is then as high as the tallest of its texts, amount block and action.
    const int texts = m_texts->heightForWidth(std::max(1, textsWidth));
    return std::max({texts, m_amountBlock->sizeHint().height(),
                     m_action ? m_action->sizeHint().height() : 0}) +
           margins.top() + margins.bottom();
}

void CompanionCouponTicket::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The button draws no focus frame of its own here, so the outline colour is what shows
    // keyboard focus.
    painter.setPen(QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // Rounded corners with the two half-circle notches of a ticket.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    // Notches belong to the seam between amount and texts, which is upright only in a row. Circles
    // of radius 6 are centred on the top and bottom edges, so subtracting them takes a half circle
    // out of each.
    if (!m_stacked) {
        const qreal x = m_amountBlock->geometry().right() + 0.5;
        QPainterPath notches;
        notches.addEllipse(QPointF(x, box.top()), 6, 6);
        notches.addEllipse(QPointF(x, box.bottom()), 6, 6);
        shape = shape.subtracted(notches);
    }
    painter.drawPath(shape);
}

void CompanionCouponTicket::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    arrange(event->size().width());
}

void CompanionCouponTicket::arrange(int width)
{
    m_stacked = width < scaled(this, breakpoint);
    const auto direction = m_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
    // Side by side the amount has a block of its own width; stacked, the
    // whole width. A long amount is drawn smaller rather than cut.
    const int block = scaled(this, kAmountBlockWidth);
    // setFixedWidth() sets both the minimum and the maximum, so both have to be released here or a
    // ticket that becomes narrow would keep its side by side block width.
    if (m_stacked) {
        m_amountBlock->setMinimumWidth(0);
        m_amountBlock->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_amountBlock->setFixedWidth(block);
    }
    // The 16 is the amount column's left and right margin of 8 each: a 96 pixel block leaves 80
    // for the text.
    const int room = std::max(1, (m_stacked ? width : block) - 16);
    // Starts from the full size on each call, so an amount that was shrunk grows again when more
    // room appears.
    int size = int(kAmountPixelSize * homeTextScale(this));
    QFont font = m_amount->font();
    // Steps down one pixel at a time until the text fits or the size reaches 10. With 80 pixels of
    // room, a text 100 wide at size 20 stops near 16. At 10 the loop ends even if the text is
    // still too wide.
    for (;; --size) {
        font.setPixelSize(size);
        if (size <= kSmallestAmount ||
            QFontMetrics(font).horizontalAdvance(m_amount->text()) <= room)
            break;
    }
    // Setting a font makes the layout recalculate, so it is done only when the size differs.
    if (m_amount->font().pixelSize() != size)
        m_amount->setFont(font);
}

QLabel *companionBenefitText(const QString &text, const OrvatTextStyle &style, const QColor &color,
                             Qt::Alignment alignment)
{
    QLabel *label = orvatTextLabel(text, style.withColor(color));
    label->setAlignment(alignment);
    label->setAccessibleName(text);
    return label;
}

QWidget *companionBenefitLink(const QString &title, std::function<void()> action)
{
    MineSettingRowOptions options;
    options.onTap = std::move(action);
    QWidget *frame = outlinedCard(QStringLiteral("companion_benefit_link"), nullptr);
    auto *line = new QVBoxLayout(frame);
    // One pixel on each side keeps the row from covering the edge of the card around it.
    line->setContentsMargins(1, 1, 1, 1);
    line->addWidget(new MineSettingRow(title, options));
    return frame;
}

} // namespace orvat
