/*
 * Builds the companion block of the mine page as a column of cards and paints its two kinds of
 * button, the tile and the newest-order row. rebuild() watches the status, account and bookings
 * providers, packs what they give into a CompanionMineState and joins it into a text key. If the
 * key equals the one shown, the widgets stay; otherwise clear() empties the column and the card
 * builders fill it again from that state. Tiles are created without a position, so placeTiles()
 * has to run after the benefits card is built, and again on a resize. Clicks on tiles, rows and
 * links go through open(), while the retry buttons invalidate a provider that rebuild() watches.
 */
#include "companion_mine_entry.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_cover.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/widgets/accessible_button.h"
#include "app/models/companion/companion_display.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>

namespace orvat {

// What the block shows, gathered once per rebuild so an unchanged answer
// rebuilds nothing.
struct CompanionMineState
{
    // False here means the history-only form of the block: no workbench card, two benefit tiles
    // swapped and one more link.
    bool enabled = false;
    QString providerStatus;
    // Unset until an account value is held, which is not the same as zero: a held 0 is shown as
    // "0", an unset value as a caption such as "积分明细".
    std::optional<qint64> points;
    std::optional<qint64> coupons;
    // The number of the enumerator goes into the rebuild key, so a move from Loading to None
    // redraws the row even though the recent fields stay empty.
    enum class Recent { Loading, Failed, None, Order } recent = Recent::Loading;
    // This and the recent fields below are filled only when recent is Order.
    QString recentId;
    QString recentServiceType;
    QString recentCover;
    QString recentTitle;
    QString recentTime;
    QString recentStatus;
};

namespace {

// Height of a tile with a value line; a tile without one is 16 less, 60.
constexpr int kTileHeight = 76;
constexpr int kRecentHeight = 64;
constexpr int kCoverSide = 44;
// Narrower than this, the benefits sit two to a row.
constexpr int kFourColumnWidth = 340;

// The parameters are taken by value because a coroutine copies them into its frame; a reference to
// the caller's string could dangle once the coroutine suspends.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// The colour is set through the palette and wrapping is on, so a label's height depends on its
// width. Without a parent the label belongs to the caller until a layout or card takes it.
QLabel *makeLabel(const OrvatTextStyle &style, const QString &text, QWidget *parent = nullptr)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QPushButton *makeTextButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
    return button;
}

// Draws nothing unless the ring is on. The outline is inset by 1 on each side because a pen 2 wide
// reaches 1 beyond its path and would otherwise be cut at the widget's edge.
void paintFocus(QPainter &painter, const QRect &rect, bool on)
{
    if (!on)
        return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OrvatColors::brand, 2));
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 10, 10);
}

// Matches Return or Enter without modifiers, for which the buttons here call click() themselves.
// Other keys go on to QAbstractButton, which handles Space.
bool activates(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           event->modifiers() == Qt::NoModifier;
}

// One order group. The key serves twice: as the end of the tile's object name and as the
// status_group value in its location, so changing it changes both.
struct GroupShortcut
{
    const char *key;
    QString label;
    QColor tint;
    QString glyph;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<GroupShortcut> &orderGroupShortcuts()
{
    static const QList<GroupShortcut> shortcuts{
        {"matching", QStringLiteral("待确认"), QColor(0x2C, 0x8F, 0xA3), QStringLiteral("确")},
        {"payment", QStringLiteral("待付款"), QColor(0xE0, 0x8A, 0x1E), QStringLiteral("¥")},
        {"upcoming", QStringLiteral("待出行"), QColor(0x1E, 0x5E, 0x44), QStringLiteral("行")},
        {"after_sales", QStringLiteral("售后"), QColor(0xC2, 0x4E, 0x6E), QStringLiteral("售")},
    };
    return shortcuts;
}

// The tab is appended without escaping, so it must be a plain word: "points" gives the benefits
// route followed by "?tab=points".
QString benefitsLocation(const QString &tab)
{
    return AppRoutes::companionBenefits + QStringLiteral("?tab=") + tab;
}

} // namespace

// ---------------------------------------------------------------- tile

CompanionMineTile::CompanionMineTile(const QString &title, const QString &value, const QColor &tint,
                                     const QString &glyph, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
    , m_tint(tint)
    , m_glyph(glyph)
{
    installAccessibleButtons();
    setText(title);
    // The value is only painted, so it is joined to the title here for screen readers, as in
    // "优惠券：3张可用"; without a value the title stands alone.
    setAccessibleName(value.isEmpty() ? title : title + QStringLiteral("：") + value);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy makes the height from sizeHint() binding, and paintEvent() places
    // its lines by constants that rely on it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CompanionMineTile::sizeHint() const
{
    // The heights follow the painting: the icon ends at 32, the title fills 36 to 54 and the value
    // 54 to 72. That fits in 76 with a value, or in 60 without.
    return {72, m_value.isEmpty() ? kTileHeight - 16 : kTileHeight};
}

QSize CompanionMineTile::minimumSizeHint() const
{
    return {56, sizeHint().height()};
}

// Paints from top to bottom: focus ring, tinted square with its glyph, title, then the value if
// there is one. Text too wide for the tile is cut with an ellipsis.
void CompanionMineTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocus(painter, rect(), m_focusRing);
    const qreal side = 26;
    // Centred across the tile: at a width of 72 the 26-wide square starts at x = 23.
    const QRectF icon((width() - side) / 2.0, 6, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(m_tint, 0.14));
    painter.drawRoundedRect(icon, 8, 8);
    QFont glyphFont = OrvatTextStyles::labelSmall.withWeight(700).withPixelSize(13).font();
    painter.setFont(glyphFont);
    painter.setPen(m_tint);
    painter.drawText(icon, Qt::AlignCenter, m_glyph);

    const QRect textBox(4, int(icon.bottom()) + 4, width() - 8, 18);
    const QFont titleFont = OrvatTextStyles::bodySmall.withColor(OrvatColors::text).font();
    painter.setFont(titleFont);
    painter.setPen(OrvatColors::text);
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, textBox.width()));
    if (m_value.isEmpty())
        return;
    const QFont valueFont = OrvatTextStyles::labelSmall.font();
    painter.setFont(valueFont);
    painter.setPen(OrvatColors::secondaryText);
    // The value box is the title box moved down by its own height, so changing that height moves
    // the value line as well.
    const QRect valueBox = textBox.translated(0, textBox.height());
    painter.drawText(valueBox, Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetrics(valueFont).elidedText(m_value, Qt::ElideRight, valueBox.width()));
}

void CompanionMineTile::keyPressEvent(QKeyEvent *event)
{
    // Returning here keeps the base class from handling the same key press after the click.
    if (activates(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CompanionMineTile::focusInEvent(QFocusEvent *event)
{
    // The new ring state is worked out from the event and the state before it, so m_focusRing must
    // still hold the old value when the call is made.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void CompanionMineTile::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------- recent order

CompanionMineRecentOrder::CompanionMineRecentOrder(const QString &serviceType,
                                                   const QString &coverUrl, const QString &title,
                                                   const QString &time, const QString &status,
                                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_time(time)
    , m_status(status)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("companion-mine-recent"));
    setText(title);
    setAccessibleName(title);
    // The time and status are painted rather than held in child labels, so the accessible
    // description carries them, while the title is the accessible name.
    setAccessibleDescription(time + QStringLiteral("，") + status);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *cover = new CompanionCover(serviceType, coverUrl, kCoverSide, kCoverSide, true, this);
    // Lets a press on the cover reach the row beneath it, so the picture is part of the button.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Placed by hand, as the row has no layout. With a row of 64 and a cover of 44 the top is at
    // 10, which holds because the row's height is fixed.
    cover->setGeometry(0, (kRecentHeight - kCoverSide) / 2, kCoverSide, kCoverSide);
}

QSize CompanionMineRecentOrder::sizeHint() const
{
    return {300, kRecentHeight};
}

void CompanionMineRecentOrder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocus(painter, rect(), m_focusRing);
    const QFont statusFont = OrvatTextStyles::labelMedium.font();
    // The status takes its natural width up to a third of the row: at a width of 300 it gets at
    // most 100, and a longer status is elided. This must be known before the text box is sized.
    const int statusWidth =
        std::min(QFontMetrics(statusFont).horizontalAdvance(m_status), width() / 3);
    const int left = kCoverSide + 12;
    // Takes what lies between cover and status, with gaps of 12. In a row of 300 with a status 40
    // wide, it starts at 56 and is 192 wide.
    const QRect textBox(left, 0, width() - left - statusWidth - 12, height());
    const QFont titleFont = OrvatTextStyles::bodyMedium.withWeight(500).font();
    painter.setFont(titleFont);
    painter.setPen(OrvatColors::text);
    // The title sits on the bottom of the upper half and the time hangs from just below the
    // middle, so in a row of 64 they meet around y = 32.
    painter.drawText(textBox.adjusted(0, 0, 0, -height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, textBox.width()));
    const QFont timeFont = OrvatTextStyles::bodySmall.font();
    painter.setFont(timeFont);
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(textBox.adjusted(0, height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(timeFont).elidedText(m_time, Qt::ElideRight, textBox.width()));
    painter.setFont(statusFont);
    painter.setPen(OrvatColors::brand);
    painter.drawText(QRect(width() - statusWidth, 0, statusWidth, height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetrics(statusFont).elidedText(m_status, Qt::ElideRight, statusWidth));
}

void CompanionMineRecentOrder::keyPressEvent(QKeyEvent *event)
{
    if (activates(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CompanionMineRecentOrder::focusInEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void CompanionMineRecentOrder::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------- the block

CompanionMineEntry::CompanionMineEntry(QWidget *parent)
    : ConsumerWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("companion-mine-entry"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
}

CompanionMineEntry::~CompanionMineEntry() = default;

// Empties the column and forgets the pointers into it. It leaves m_shownKey alone, so a caller
// must set the key to match what it shows next.
void CompanionMineEntry::clear()
{
    // takeAt() gives null once the column is empty, which ends the loop. Deleting a layout item
    // does not delete its widget, so the widget is released separately; deleteLater() lets a
    // button whose click led here finish its signal first.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_noticeText = nullptr;
    m_retry = nullptr;
    m_allOrders = nullptr;
    m_groups.clear();
    m_recentPlaceholder = nullptr;
    m_recentRetry = nullptr;
    m_recentOrder = nullptr;
    m_recentLocation.clear();
    m_workbench = nullptr;
    m_grid = nullptr;
    m_gridLayout = nullptr;
    m_tiles.clear();
    // Forces the next placeTiles() to lay out the new grid. If the old count stayed, an unchanged
    // width would look already placed and the new tiles would never enter the layout.
    m_columns = 0;
    m_links.clear();
    m_linkLocations.clear();
}

// Runs in three stages: no status value, a status that allows neither service nor history, and the
// full block. The account and bookings are watched only in the last stage, so a user who sees no
// block does not cause them to be watched here.
void CompanionMineEntry::rebuild()
{
    const AsyncValue<CompanionStatus> status = watch(companionStatusProvider);
    const CompanionStatus *value = status.valueOrNull();
    QString key;
    if (!value) {
        // Without a value, an error shows the notice alone and loading shows nothing. The empty
        // key stands for an empty column, here and in the branch below.
        key = status.hasError() ? QStringLiteral("unavailable") : QString();
        if (key != m_shownKey) {
            clear();
            m_shownKey = key;
            if (!key.isEmpty())
                addNotice(QStringLiteral("服务入口暂不可用"));
            updateGeometry();
        }
        return;
    }
    if (!value->enabled && !value->historyEnabled) {
        if (!m_shownKey.isEmpty()) {
            clear();
            m_shownKey.clear();
            updateGeometry();
        }
        return;
    }

    CompanionMineState state;
    state.enabled = value->enabled;
    state.providerStatus = value->providerStatus;
    const AsyncValue<CompanionAccount> account = watch(companionAccountProvider);
    // A missing account, whether loading or failed, raises no notice; the points and coupons tiles
    // fall back to their captions.
    if (const CompanionAccount *held = account.valueOrNull()) {
        state.points = held->availablePoints;
        state.coupons = held->availableCouponCount;
    }
    const AsyncValue<CompanionBookingPage> bookings =
        watch(companionBookingsProvider(CompanionBookingQuery::buyerFirstPage()));
    const CompanionBookingPage *page = bookings.valueOrNull();
    // A held order is tested before the error and loading states, so a failed or running refresh
    // keeps the row on screen. An empty page does not get this treatment: with an error it shows
    // as Failed, and during a reload as Loading.
    if (page && !page->items.isEmpty()) {
        // The first item is taken as the newest without comparing dates, so this relies on the
        // order of the page.
        const CompanionBooking &newest = page->items.first();
        state.recent = CompanionMineState::Recent::Order;
        state.recentId = newest.id;
        state.recentServiceType = newest.serviceType;
        state.recentCover = newest.coverImageUrl;
        state.recentTitle = newest.productTitle;
        state.recentTime = companionTime(newest.startAt);
        state.recentStatus = newest.statusLabel();
    } else if (bookings.hasError()) {
        state.recent = CompanionMineState::Recent::Failed;
    } else if (bookings.isLoading() || !page) {
        state.recent = CompanionMineState::Recent::Loading;
    } else {
        state.recent = CompanionMineState::Recent::None;
    }

    // A value is held at this point, so an error means a later refresh failed; the cards are still
    // drawn from the held value, below a notice.
    const bool failedRefresh = status.hasError();
    // Whatever the cards draw from the state must be listed here, or a change to it would not
    // reach the screen. An absent number becomes "-", so it differs from a held 0.
    const QStringList parts{
        QStringLiteral("shown"),
        failedRefresh ? QStringLiteral("stale") : QString(),
        state.enabled ? QStringLiteral("on") : QStringLiteral("history"),
        state.providerStatus,
        state.points ? QString::number(*state.points) : QStringLiteral("-"),
        state.coupons ? QString::number(*state.coupons) : QStringLiteral("-"),
        QString::number(int(state.recent)),
        state.recentId,
        state.recentServiceType,
        state.recentCover,
        state.recentTitle,
        state.recentTime,
        state.recentStatus,
    };
    // The control character keeps neighbouring fields apart: points 1 with coupons 23 and points
    // 12 with coupons 3 would both read "123" if simply run together.
    key = parts.join(QChar(0x1F));
    if (key == m_shownKey)
        return;
    clear();
    m_shownKey = key;
    if (failedRefresh)
        addNotice(QStringLiteral("状态更新失败，已有服务入口保留"));
    m_column->addWidget(ordersCard(state));
    if (state.enabled) {
        // An empty provider status counts the same as "none". The choice changes only the title;
        // both titles open the same location.
        const bool applying =
            state.providerStatus.isEmpty() || state.providerStatus == QLatin1String("none");
        m_workbench = new MineSettingRow(
            applying ? QStringLiteral("申请成为工作人员") : QStringLiteral("接单工作台"),
            {.leading = makeLabel(OrvatTextStyles::bodyMedium.withColor(OrvatColors::brand),
                                  QStringLiteral("✦")),
             .onTap = [this] { open(AppRoutes::companionProvider); }});
        auto *card = new MineSectionCard({m_workbench}, {.padding = QMargins(0, 4, 0, 4)});
        card->setObjectName(QStringLiteral("companion-mine-workbench-entry"));
        m_column->addWidget(card);
    }
    m_column->addWidget(benefitsCard(state));
    m_column->addWidget(linksCard(state.enabled));
    // Must come after benefitsCard(), which creates the tiles but leaves the grid layout empty.
    placeTiles();
    updateGeometry();
}

// The failure row with its retry, at the top of the block.
void CompanionMineEntry::addNotice(const QString &text)
{
    // Created without a parent; adding it to the column at the end gives it to the block.
    // rebuild() calls this right after clear(), which is what puts the notice on top.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("companion-mine-notice"));
    m_noticeText = makeLabel(OrvatTextStyles::bodySmall, text, row);
    m_retry = makeTextButton(QStringLiteral("重试"), QStringLiteral("companion-mine-retry"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(m_noticeText, 1);
    line->addWidget(m_retry, 0, Qt::AlignVCenter);
    // Invalidates only the status. The account and bookings are left as they are, and the bookings
    // have their own retry in the orders card.
    connect(m_retry, &QPushButton::clicked, this,
            [this] { container().invalidate(companionStatusProvider); });
    m_column->addWidget(row);
}

// Joins the heading, the group shortcuts and the recent row into one card, and records the parts
// in members that clear() resets. The recent part is either the order button or a placeholder
// line, so one of m_recentOrder and m_recentPlaceholder stays null.
QWidget *CompanionMineEntry::ordersCard(const CompanionMineState &state)
{
    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(
        makeLabel(OrvatTextStyles::bodyLarge.withWeight(600), QStringLiteral("我的订单")), 1);
    m_allOrders = makeTextButton(QStringLiteral("全部 ›"), QStringLiteral("companion-mine-all"));
    // Leaves the arrow of the visible text out of what a screen reader says.
    m_allOrders->setAccessibleName(QStringLiteral("全部"));
    headingRow->addWidget(m_allOrders);
    connect(m_allOrders, &QPushButton::clicked, this,
            [this] { open(AppRoutes::companionBookings); });

    auto *shortcuts = new QWidget;
    auto *shortcutRow = new QHBoxLayout(shortcuts);
    shortcutRow->setContentsMargins(0, 0, 0, 0);
    shortcutRow->setSpacing(4);
    for (const GroupShortcut &shortcut : orderGroupShortcuts()) {
        // The empty value selects the lower tile of 60 and leaves the value line unpainted.
        auto *tile =
            new CompanionMineTile(shortcut.label, QString(), shortcut.tint, shortcut.glyph);
        tile->setObjectName(QStringLiteral("companion-mine-group-") + QLatin1String(shortcut.key));
        tile->setLocation(AppRoutes::companionBookings + QStringLiteral("?status_group=") +
                          QLatin1String(shortcut.key));
        // The location is read from the tile at the click. The tile is also the sender, so the
        // connection ends with it and the captured pointer is not used after its deletion.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { open(tile->location()); });
        shortcutRow->addWidget(tile, 1);
        m_groups.append(tile);
    }

    QWidget *recent = nullptr;
    if (state.recent == CompanionMineState::Recent::Order) {
        m_recentOrder =
            new CompanionMineRecentOrder(state.recentServiceType, state.recentCover,
                                         state.recentTitle, state.recentTime, state.recentStatus);
        m_recentLocation = AppRoutes::companionBookingPath(state.recentId);
        connect(m_recentOrder, &QAbstractButton::clicked, this, [this] { open(m_recentLocation); });
        recent = m_recentOrder;
    } else {
        recent = new QWidget;
        recent->setObjectName(QStringLiteral("companion-mine-recent-placeholder"));
        auto *line = new QHBoxLayout(recent);
        line->setContentsMargins(0, 0, 0, 0);
        const QString text = state.recent == CompanionMineState::Recent::Failed
                                 ? QStringLiteral("近期订单加载失败")
                             : state.recent == CompanionMineState::Recent::Loading
                                 ? QStringLiteral("正在加载近期订单")
                                 : QStringLiteral("还没有订单，期待下一次出发");
        m_recentPlaceholder = makeLabel(OrvatTextStyles::bodySmall, text);
        line->addWidget(m_recentPlaceholder, 1);
        // Only a failure offers a retry. It must name the same query that rebuild() watches,
        // otherwise the row would stay as it is.
        if (state.recent == CompanionMineState::Recent::Failed) {
            m_recentRetry = makeTextButton(QStringLiteral("重试"),
                                           QStringLiteral("companion-mine-recent-retry"));
            line->addWidget(m_recentRetry);
            connect(m_recentRetry, &QPushButton::clicked, this, [this] {
                container().invalidate(
                    companionBookingsProvider(CompanionBookingQuery::buyerFirstPage()));
            });
        }
    }
    auto *card = new MineSectionCard({heading, shortcuts, new MineCardDivider, recent},
                                     {.padding = QMargins(16, 12, 16, 12)});
    card->setObjectName(QStringLiteral("companion-mine-orders"));
    return card;
}

// Makes four tiles in both forms. With the service on, the second and fourth lead to "mall" and
// "invite"; with history only, to "income" and "records". The grid is left empty for placeTiles().
QWidget *CompanionMineEntry::benefitsCard(const CompanionMineState &state)
{
    const bool on = state.enabled;
    struct Tile
    {
        QString title;
        QString value;
        QString tab;
        QColor tint;
        QString glyph;
    };
    // For example, 3 coupons read "3张可用", while an unknown count reads "查看券包". The tab also ends
    // the tile's object name, so it has to differ between the tiles.
    const QList<Tile> tiles{
        {QStringLiteral("我的积分"),
         state.points ? QString::number(*state.points) : QStringLiteral("积分明细"),
         QStringLiteral("points"), QColor(0xE0, 0x8A, 0x1E), QStringLiteral("积")},
        {on ? QStringLiteral("积分商城") : QStringLiteral("收入与提现"),
         on ? QStringLiteral("兑换好礼") : QStringLiteral("余额明细"),
         on ? QStringLiteral("mall") : QStringLiteral("income"), QColor(0x2C, 0x8F, 0xA3),
         on ? QStringLiteral("商") : QStringLiteral("¥")},
        {QStringLiteral("优惠券"),
         state.coupons ? QString::number(*state.coupons) + QStringLiteral("张可用")
                       : QStringLiteral("查看券包"),
         QStringLiteral("coupons"), QColor(0xC2, 0x4E, 0x6E), QStringLiteral("券")},
        {on ? QStringLiteral("邀请有礼") : QStringLiteral("奖励记录"),
         on ? QStringLiteral("邀请好友") : QStringLiteral("查看奖励"),
         on ? QStringLiteral("invite") : QStringLiteral("records"), QColor(0x1E, 0x5E, 0x44),
         on ? QStringLiteral("邀") : QStringLiteral("记")},
    };
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("companion-benefits-grid"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(4);
    for (const Tile &tile : tiles) {
        auto *button = new CompanionMineTile(tile.title, tile.value, tile.tint, tile.glyph);
        button->setObjectName(QStringLiteral("companion-benefit-") + tile.tab);
        button->setLocation(benefitsLocation(tile.tab));
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { open(button->location()); });
        m_tiles.append(button);
    }
    return new MineSectionCard({m_grid}, {.padding = QMargins(12, 12, 12, 12)});
}

QWidget *CompanionMineEntry::linksCard(bool enabled)
{
    QList<std::pair<QString, QString>> links{
        {QStringLiteral("我的服务订单"),
         AppRoutes::companionBookings + QStringLiteral("?scope=provider")},
        {QStringLiteral("我的历史服务段"), AppRoutes::companionProviderHistory},
        {QStringLiteral("现场联系人授权"), AppRoutes::companionDelegates},
    };
    // The income tab has its own tile only in the history form, and this extra row leads to the
    // same place.
    if (!enabled)
        links.append(
            {QStringLiteral("积分、奖励与余额记录"), benefitsLocation(QStringLiteral("income"))});
    QList<QWidget *> rows;
    for (const auto &[title, location] : links) {
        // Puts a divider before each row but the first, so three links give five widgets.
        if (!rows.isEmpty())
            rows.append(new MineCardDivider);
        auto *row = new MineSettingRow(title, {.onTap = [this, location] { open(location); }});
        // The two lists are filled together, so an index in m_links finds its location in
        // m_linkLocations.
        m_links.append(row);
        m_linkLocations.append(location);
        rows.append(row);
    }
    auto *card = new MineSectionCard(rows, {.padding = QMargins(0, 4, 0, 4)});
    card->setObjectName(QStringLiteral("companion-mine-links"));
    return card;
}

// Puts the tiles into four columns or two by the width of the block. It does nothing without a
// grid or when the column count is unchanged, so it is cheap to call on each resize.
void CompanionMineEntry::placeTiles()
{
    if (!m_gridLayout)
        return;
    // Before the block has a width, 390 is assumed, which gives four columns. A width of 340 still
    // gives four, and 339 gives two.
    const int available = width() > 0 ? width() : 390;
    const int columns = available >= kFourColumnWidth ? 4 : 2;
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Taken out of their old cells first, so that no tile is held by the layout twice.
    // removeWidget() does not delete the tile.
    for (CompanionMineTile *tile : m_tiles)
        m_gridLayout->removeWidget(tile);
    // Fills row by row: with two columns the tile at index 3 goes to row 1, column 1; with four it
    // goes to row 0, column 3.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_gridLayout->addWidget(m_tiles[i], i / columns, i % columns);
    // Goes over four columns even when two are used, because a change from four to two must take
    // the stretch away from columns 2 and 3, or they would keep half the width while empty.
    for (int c = 0; c < 4; ++c)
        m_gridLayout->setColumnStretch(c, c < columns ? 1 : 0);
    updateGeometry();
}

void CompanionMineEntry::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
    placeTiles();
}

// The one way out of the block for its tiles, rows and links; an empty location is ignored. The
// QPointer becomes null if the block is destroyed before the push gets to use it.
void CompanionMineEntry::open(const QString &location)
{
    if (location.isEmpty())
        return;
    spawn(pushLocation(QPointer<QWidget>(this), location), QStringLiteral("companion.mine.open"));
}

bool CompanionMineEntry::showsNothing() const
{
    // Reads the column itself rather than the key, so a block with only the notice counts as
    // showing something.
    return m_column->count() == 0;
}

// An empty block asks for no height. Otherwise the column answers for the given width, as wrapped
// labels make a narrow block taller.
int CompanionMineEntry::heightForWidth(int width) const
{
    if (showsNothing())
        return 0;
    return m_column->hasHeightForWidth() ? m_column->heightForWidth(width)
                                         : m_column->sizeHint().height();
}

QSize CompanionMineEntry::sizeHint() const
{
    // Uses the same assumed width of 390 as placeTiles(), so the first hint matches the
    // four-column arrangement.
    const int w = width() > 0 ? width() : 390;
    return {w, heightForWidth(w)};
}

QSize CompanionMineEntry::minimumSizeHint() const
{
    // Sets no minimum of its own, so the parent may shrink the block to nothing while it is empty.
    return {0, 0};
}

} // namespace orvat
