/*
 * Shows the home page's way into the companion service: a notice with a retry button, an entry
 * card and a row for the buyer's orders. rebuild() watches the service status and, when there is
 * something to show, the first page of bookings; from these it sets texts and visibility and
 * stores the two locations that clicks open later. Retrying only invalidates the status provider,
 * and the result comes back through rebuild(). Card and row paint their own frames, so their
 * margins and minimum heights must match the painted parts.
 */
#include "companion_home_entry.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/widgets/accessible_button.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>

namespace orvat {

namespace {

constexpr int kPadding = 16;
constexpr int kCoverSide = 56;
constexpr qreal kRadius = 16;
constexpr int kRecentHeight = 48;

const QString kRecentBase = QStringLiteral("我的订单");

// Holds its own copy of the location, since rebuild() may rewrite the caller's string while the
// navigation is suspended.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Word wrap makes the label's height depend on its width, which is why the widgets using these
// labels answer heightForWidth().
QLabel *makeLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

void paintCard(QPainter &painter, const QRect &rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // The half-pixel inset puts the middle of the one-pixel outline on pixel centres. On the bare
    // rectangle half the stroke would fall outside the widget and be cut off.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// The service's drawn cover: a tinted tile with a ticket.
void paintCover(QPainter &painter, const QRectF &box)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(box, 12, 12);
    // The 56-pixel tile leaves a ticket 32 wide and 22 high.
    const QRectF ticket = box.adjusted(12, 17, -12, -17);
    QPainterPath shape;
    shape.addRoundedRect(ticket, 4, 4);
    QPainterPath notches;
    const qreal r = 4;
    // The circles are centred on the ticket's short sides, so only their inner halves cut into it,
    // 4 pixels deep.
    notches.addEllipse(QPointF(ticket.left(), ticket.center().y()), r, r);
    notches.addEllipse(QPointF(ticket.right(), ticket.center().y()), r, r);
    painter.setBrush(OrvatColors::brand);
    painter.drawPath(shape.subtracted(notches));
    painter.setPen(QPen(OrvatColors::brandTint, 1.5, Qt::DashLine));
    // The dashed line sits 62 percent across, 19.84 pixels into a ticket 32 wide, and takes the
    // tile's tint so that it looks cut out of the brand colour.
    const qreal x = ticket.left() + ticket.width() * 0.62;
    painter.drawLine(QPointF(x, ticket.top() + 3), QPointF(x, ticket.bottom() - 3));
}

} // namespace

// ---------------------------------------------------------------- entry card

CompanionEntryCard::CompanionEntryCard(QWidget *parent)
    : QWidget(parent)
    , m_title(makeLabel(OrvatTextStyles::bodyLarge.withWeight(600), this))
    , m_line(makeLabel(OrvatTextStyles::bodySmall, this))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("companion-home-entry"));
    m_title->setText(QStringLiteral("发布服务需求"));
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Filled);
    m_button->setFixedHeight(36);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The 18-pixel radius is half the fixed height of 36, which makes the ends fully round; change
    // both together.
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { padding: 0px 16px; border-radius: 18px; font-size: 14px; }"));
    m_button->setObjectName(QStringLiteral("companion-home-primary"));
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_line);
    auto *row = new QHBoxLayout(this);
    // The cover is painted, not a widget, so the layout has to leave room for it: 16 + 56 + 12 =
    // 84 pixels on the left.
    row->setContentsMargins(kPadding + kCoverSide + 12, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Fills the texts, button width and accessible strings before a status arrives, worded as
    // closed to new orders.
    setSalesEnabled(false);
}

void CompanionEntryCard::setSalesEnabled(bool salesEnabled)
{
    m_line->setText(salesEnabled ? QStringLiteral("自主报价，工作人员自主接单")
                                 : QStringLiteral("新预约暂未开放，已有订单可查询"));
    m_button->setText(salesEnabled ? QStringLiteral("发布需求") : QStringLiteral("查看服务"));
    // The width is fixed, so it has to be measured again after each change of text or the new
    // wording could be cut off.
    m_button->setFixedWidth(m_button->sizeHint().width());
    // The accessible strings are copies and do not follow the labels, so they are refreshed with
    // them.
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_line->text());
    updateGeometry();
}

QString CompanionEntryCard::titleText() const
{
    return m_title->text();
}

QString CompanionEntryCard::lineText() const
{
    return m_line->text();
}

int CompanionEntryCard::heightForWidth(int width) const
{
    const int texts = layout()->heightForWidth(width);
    // The layout does not know the painted cover's height. The floor of 56 + 2 * 16 = 88 keeps the
    // cover and its padding inside the card when the texts are short.
    return std::max(texts, kCoverSide + 2 * kPadding);
}

QSize CompanionEntryCard::sizeHint() const
{
    // A width of zero falls back to 390, as wrapped text measured at no width would give a useless
    // height.
    const int w = width() > 0 ? width() : 390;
    return {w, heightForWidth(w)};
}

void CompanionEntryCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void CompanionEntryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect());
    // Centred vertically: in a card 120 high the cover starts at 32.
    paintCover(painter, QRectF(kPadding, (height() - kCoverSide) / 2.0, kCoverSide, kCoverSide));
}

// ---------------------------------------------------------------- recent row

CompanionRecentRow::CompanionRecentRow(QWidget *parent)
    : QAbstractButton(parent)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("companion-home-recent"));
    // The row is reached with Tab; a mouse click activates it without moving the focus there.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(kRecentBase);
}

QSize CompanionRecentRow::sizeHint() const
{
    return {390, kRecentHeight};
}

void CompanionRecentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect());
    if (m_focusRing) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(OrvatColors::brand, 2));
        // Inset by one pixel, half the pen's width, so the whole two-pixel ring stays inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
    const QFont font = OrvatTextStyles::bodyMedium.withWeight(500).font();
    painter.setFont(font);
    painter.setPen(OrvatColors::text);
    // The right side gives up the padding plus 20 pixels for the chevron. A row 390 wide leaves
    // 338 for the text, ending at 354, while the chevron runs from 365 to 370; longer text is
    // elided.
    const QRect textBox = rect().adjusted(kPadding, 0, -kPadding - 20, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    // The chevron.
    const QPointF tip(width() - kPadding - 4, height() / 2.0);
    painter.setPen(
        QPen(OrvatColors::secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({tip + QPointF(-5, -5), tip, tip + QPointF(-5, 5)}));
}

void CompanionRecentRow::keyPressEvent(QKeyEvent *event)
{
    // Returning after the click keeps the base class from handling the same press again. Other
    // keys, and these two with a modifier, go on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CompanionRecentRow::focusInEvent(QFocusEvent *event)
{
    // focusRingAfter() works out the new state from the event and the former state, so both focus
    // handlers must store its result; paintEvent() only reads it.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void CompanionRecentRow::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------- the entry

CompanionHomeEntry::CompanionHomeEntry(QWidget *parent)
    : ConsumerWidget(parent)
    , m_notice(new QWidget(this))
    , m_noticeText(makeLabel(OrvatTextStyles::bodySmall, m_notice))
    , m_retry(new QPushButton(m_notice))
    , m_card(new CompanionEntryCard(this))
    , m_recent(new CompanionRecentRow(this))
{
    setObjectName(QStringLiteral("companion-home"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_notice->setObjectName(QStringLiteral("companion-home-notice"));
    m_noticeText->setText(QStringLiteral("服务状态更新失败，已有入口保留"));
    m_retry->setObjectName(QStringLiteral("companion-home-retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
    m_retry->setText(QStringLiteral("重试"));
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(4, 0, 0, 0);
    noticeRow->setSpacing(8);
    noticeRow->addWidget(m_noticeText, 1);
    noticeRow->addWidget(m_retry, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_notice);
    column->addWidget(m_card);
    column->addWidget(m_recent);

    // Nothing shows until rebuild() has a status, and with all three hidden heightForWidth() gives
    // 0, so the section takes no space.
    m_notice->hide();
    m_card->hide();
    m_recent->hide();
    connect(m_retry, &QPushButton::clicked, this, &CompanionHomeEntry::retry);
    // The locations are read at click time, so these connections stay right when rebuild() stores
    // new ones.
    connect(m_card->button(), &QPushButton::clicked, this, [this] { open(m_primaryLocation); });
    connect(m_recent, &QAbstractButton::clicked, this, [this] { open(m_recentLocation); });
}

CompanionHomeEntry::~CompanionHomeEntry() = default;

void CompanionHomeEntry::rebuild()
{
    const AsyncValue<CompanionStatus> status = watch(companionStatusProvider);
    // The pointer is obtained from `status`, so that local must outlive each use of `value`.
    const CompanionStatus *value = status.valueOrNull();
    // Without a status, or with both entry and history off, the section disappears. Clearing the
    // locations makes open() ignore a late call, and returning here means the bookings are not
    // watched in this run.
    if (!value || (!value->enabled && !value->historyEnabled)) {
        m_notice->hide();
        m_card->hide();
        m_recent->hide();
        m_recentLocation.clear();
        m_primaryLocation.clear();
        updateGeometry();
        return;
    }

    // A failed refresh keeps the entries of the status shown before.
    const bool failedRefresh = status.hasError();
    const bool reloading = status.isLoading();
    m_retry->setText(reloading ? QStringLiteral("正在重试…") : QStringLiteral("重试"));
    m_retry->setEnabled(!reloading);
    m_notice->setVisible(failedRefresh);

    m_card->setSalesEnabled(value->salesEnabled);
    // Uses the same flag as the button's wording: "发布需求" leads to the new-demand page and "查看服务"
    // to the service page, so the two must change together.
    m_primaryLocation = value->salesEnabled ? AppRoutes::companionDemandsNew : AppRoutes::companion;
    // With the service disabled but its history enabled, the card goes and the order row below
    // stays.
    m_card->setVisible(value->enabled);

    const AsyncValue<CompanionBookingPage> bookings =
        watch(companionBookingsProvider(CompanionBookingQuery::buyerFirstPage()));
    const CompanionBookingPage *page = bookings.valueOrNull();
    // A page that is still loading, failed without a value or is empty ends in the same fallback:
    // the plain label, leading to the full list of bookings.
    if (page && !page->items.isEmpty()) {
        // Takes the page's first item as the newest, so it relies on the order in which the query
        // returns them.
        const CompanionBooking &newest = page->items.first();
        m_recent->setText(kRecentBase + QStringLiteral(" · ") + newest.statusLabel());
        m_recentLocation = AppRoutes::companionBookingPath(newest.id);
    } else {
        m_recent->setText(kRecentBase);
        m_recentLocation = AppRoutes::companionBookings;
    }
    m_recent->setAccessibleName(m_recent->text());
    m_recent->update();
    m_recent->show();
    updateGeometry();
}

void CompanionHomeEntry::retry()
{
    // rebuild() disables the button while the status is loading, so a reload under way is not
    // started again.
    if (!m_retry->isEnabled())
        return;
    container().invalidate(companionStatusProvider);
}

void CompanionHomeEntry::open(const QString &location)
{
    // The locations are empty until the first usable status and again once the service is switched
    // off.
    if (location.isEmpty())
        return;
    spawn(pushLocation(QPointer<QWidget>(this), location), QStringLiteral("companion.home.open"));
}

bool CompanionHomeEntry::showsNothing() const
{
    // isHidden() looks at each child's own flag, so the answer holds even while the page around
    // the section is not on screen.
    return m_notice->isHidden() && m_card->isHidden() && m_recent->isHidden();
}

bool CompanionHomeEntry::showsNotice() const
{
    return !m_notice->isHidden();
}

bool CompanionHomeEntry::showsEntryCard() const
{
    return !m_card->isHidden();
}

int CompanionHomeEntry::heightForWidth(int width) const
{
    // Answered before asking the layout, so that an empty section is exactly 0 high.
    if (showsNothing())
        return 0;
    // Without a wrapping label in view the column has one height for all widths.
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(width)
                                         : layout()->sizeHint().height();
}

QSize CompanionHomeEntry::sizeHint() const
{
    const int w = width() > 0 ? width() : 390;
    return {w, heightForWidth(w)};
}

QSize CompanionHomeEntry::minimumSizeHint() const
{
    // Replaces the minimum the layout would report, so the surrounding page may shrink the section
    // down to nothing.
    return {0, 0};
}

void CompanionHomeEntry::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
}

void CompanionHomeEntry::relayout()
{
    updateGeometry();
}

} // namespace orvat
