/*
 * Builds the content of the coupon sheet and turns a click into the sheet's result. rebuild()
 * watches the provider for the last cursor in m_cursors and hands its value to m_pageView with
 * buildPage() as the builder, which makes one couponPanel() per coupon and, when needed, a paging
 * row. Paging replaces the cursor stack through showPage(), which schedules another rebuild().
 * choose() closes the overlay with a CompanionCouponSelection, and showCompanionCouponPicker()
 * awaits that value and hands it to its caller.
 */
#include "companion_coupon_picker.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/components/appearance/decorative_accessible.h"
#include "app/components/common/bars/orvat_divider.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/detail/painted_icon.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

// buildPage() and couponPanel() give these names to widgets that are made anew with the page
// content. The accessors look the widgets up by name, so no member pointer is left dangling when a
// page is replaced.
const QString kPrevious = QStringLiteral("companion-coupon-previous");
const QString kNext = QStringLiteral("companion-coupon-next");
const QString kPage = QStringLiteral("companion-coupon-page");
const QString kUsePrefix = QStringLiteral("companion-coupon-use-");

// The glyph is captured by value, so the painting function does not depend on this call's
// arguments still being there when it runs.
QIcon glyphIcon(OrvatStatusGlyph glyph, const QColor &color)
{
    return paintedIcon(
        [glyph](QPainter &painter, const QRectF &box, const QColor &tint) {
            paintOrvatStatusGlyph(painter, glyph, box, tint, 2);
        },
        color);
}

// Keeps the row's text in place whether or not the check shows.
QIcon blankIcon()
{
    return paintedIcon([](QPainter &, const QRectF &, const QColor &) {}, OrvatColors::brand);
}

} // namespace

// Builds only the parts that stay the same on every page. The coupons themselves come in through
// rebuild(), which fills m_pageView. An absent currentCouponId means that the order uses no coupon
// at present.
CompanionCouponPicker::CompanionCouponPicker(QString productId, qint64 orderMinor,
                                             std::optional<QString> currentCouponId,
                                             QWidget *parent)
    : ConsumerWidget(parent)
    , m_productId(std::move(productId))
    , m_orderMinor(orderMinor)
    , m_currentCouponId(std::move(currentCouponId))
    , m_close(new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("关闭选券")))
    , m_noCoupon(new QPushButton(QStringLiteral("不使用优惠券")))
    , m_pageView(new CompanionAsync)
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("companion-coupon-picker"));
    setAccessibleName(QStringLiteral("选择优惠券"));

    m_close->setObjectName(QStringLiteral("companion-coupon-close"));
    // m_close is held as a QAbstractButton, so the cast goes back to the type it was created with
    // in the initializer list. Change both together.
    static_cast<OrvatIconButton *>(m_close)->setCustomIcon(
        glyphIcon(OrvatStatusGlyph::Cross, OrvatColors::text));
    // Closes without a value, so showCompanionCouponPicker() finds no selection and resolves to
    // nothing. That differs from "不使用优惠券", which closes with an empty selection.
    connect(m_close, &QAbstractButton::clicked, this, [this] { popOverlay(this); });
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 12, 8);
    header->addWidget(orvatTextLabel(QStringLiteral("选择优惠券"), OrvatTextStyles::titleLarge), 1);
    header->addWidget(m_close);

    auto *note =
        orvatTextLabel(QStringLiteral("根据当前套餐选择，实际抵扣金额以重新核算的费用为准。"),
                       OrvatTextStyles::bodySmall);

    // Checkable so assistive technology hears whether "no coupon" is the choice.
    const bool noneChosen = !m_currentCouponId;
    m_noCoupon->setObjectName(QStringLiteral("companion-coupon-none"));
    m_noCoupon->setCheckable(true);
    // The checked state is set from the coupon passed in and is not updated later. A click would
    // toggle it, but the same click also closes the sheet.
    m_noCoupon->setChecked(noneChosen);
    m_noCoupon->setIcon(noneChosen ? glyphIcon(OrvatStatusGlyph::Check, OrvatColors::brand)
                                   : blankIcon());
    m_noCoupon->setIconSize(QSize(18, 18));
    m_noCoupon->setCursor(Qt::PointingHandCursor);
    m_noCoupon->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; border: none; background: transparent; padding: 12px 0;"
        " color: #1C1F1B; font-size: 15px; }"
        "QPushButton:hover { color: #1E5E44; }"));
    // A selection without a coupon is still a result: it tells the caller to drop its coupon,
    // whereas closing the sheet tells it nothing.
    connect(m_noCoupon, &QPushButton::clicked, this,
            [this] { choose(CompanionCouponSelection{}); });

    m_pageView->setObjectName(QStringLiteral("companion-coupon-list"));
    // The stack is read when the retry runs, not now, so the provider invalidated is the one of
    // the page shown at that time.
    m_pageView->setRetry(
        [this] { container().invalidate(companionSelectableCouponsProvider(m_cursors.last())); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(8);
    column->addWidget(note);
    column->addWidget(m_noCoupon);
    column->addWidget(new OrvatDivider);
    column->addSpacing(4);
    column->addWidget(m_pageView);
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("companion-coupon-scroll"));
    m_scroll->setWidget(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's own white runs under the panels, as under the title.
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), because QScrollArea turns automatic background filling on for
    // the widget it is given.
    body->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_scroll, 1);
}

QSize CompanionCouponPicker::sizeHint() const
{
    // Taller than any window: the sheet caps it at its share of the window.
    return {480, 4000};
}

QPushButton *CompanionCouponPicker::previousButton() const
{
    // Null when the shown content has no paging row; the same holds for the next button and the
    // page label.
    return findChild<QPushButton *>(kPrevious);
}

QPushButton *CompanionCouponPicker::nextButton() const
{
    return findChild<QPushButton *>(kNext);
}

QLabel *CompanionCouponPicker::pageLabel() const
{
    return findChild<QLabel *>(kPage);
}

QPushButton *CompanionCouponPicker::couponButton(const QString &couponId) const
{
    // Null when the coupon is not on the page shown, as only that page's panels exist.
    return findChild<QPushButton *>(kUsePrefix + couponId);
}

void CompanionCouponPicker::rebuild()
{
    // The last cursor names the page shown. A changed stack therefore needs another run of this
    // method before the new page is watched, which is why showPage() schedules one.
    const AsyncValue<CompanionPage<CompanionSelectableCoupon>> page =
        watch(companionSelectableCouponsProvider(m_cursors.last()));
    m_pageView->setValue(page, [this](const CompanionPage<CompanionSelectableCoupon> &data) {
        return buildPage(data);
    });
}

QWidget *CompanionCouponPicker::buildPage(const CompanionPage<CompanionSelectableCoupon> &page)
{
    // The clock is read once, so every coupon on the page is judged against the same moment.
    const QDateTime now = container().read(clockProvider)->nowUtc();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // An empty page does not end the method: if it was reached by paging, the row below is still
    // added and the user can go back.
    if (page.items.isEmpty()) {
        auto *icon = new OrvatLabel;
        // Rendered for the screen's pixel ratio to stay sharp: at a ratio of 2 the 28 by 28 icon
        // has 56 by 56 pixels.
        icon->setPixmap(glyphIcon(OrvatStatusGlyph::Info, OrvatColors::secondaryText)
                            .pixmap(QSize(28, 28), devicePixelRatioF()));
        markDecorative(icon);
        CompanionPanel *empty = companionPanelOf(
            {icon, orvatTextLabel(QStringLiteral("暂无优惠券"), OrvatTextStyles::titleMedium),
             orvatTextLabel(QStringLiteral("可以不使用优惠券，继续预约。"),
                            OrvatTextStyles::bodySmall)});
        empty->setObjectName(QStringLiteral("companion-coupon-empty"));
        column->addWidget(empty);
    }
    for (const CompanionSelectableCoupon &coupon : page.items)
        column->addWidget(couponPanel(coupon, now));

    // A single page needs no paging row. With one cursor in the stack and no nextCursor nothing is
    // added; with two cursors and no nextCursor the row appears, "上一页" enabled and "下一页" disabled.
    if (m_cursors.size() > 1 || page.nextCursor) {
        auto *previous = new QPushButton(QStringLiteral("上一页"));
        previous->setObjectName(kPrevious);
        styleCompanionButton(previous, CompanionButtonLook::Outlined);
        previous->setEnabled(m_cursors.size() > 1);
        connect(previous, &QPushButton::clicked, this, [this] {
            // The stack must keep at least one entry, since rebuild() calls last() on it. The size
            // is checked at the time of the click because the handler works on the current stack,
            // not on the one this page was built from.
            if (m_cursors.size() > 1)
                showPage(m_cursors.mid(0, m_cursors.size() - 1));
        });

        // The depth of the stack is the page number: the first page's empty cursor alone gives 1,
        // and each cursor appended adds one.
        auto *counter = orvatTextLabel(QStringLiteral("第 %1 页").arg(m_cursors.size()),
                                       OrvatTextStyles::bodyMedium);
        counter->setObjectName(kPage);
        counter->setAlignment(Qt::AlignCenter);

        auto *next = new QPushButton(QStringLiteral("下一页"));
        next->setObjectName(kNext);
        styleCompanionButton(next, CompanionButtonLook::Outlined);
        next->setEnabled(page.nextCursor.has_value());
        // Copied because the handler runs long after this call, when the page reference may no
        // longer be valid.
        const std::optional<QString> nextCursor = page.nextCursor;
        connect(next, &QPushButton::clicked, this, [this, nextCursor] {
            if (!nextCursor)
                return;
            // Going forward keeps the earlier cursors, which are what "上一页" returns to. From
            // {none} a next cursor "a" gives {none, "a"}, page 2; dropping the last entry gives
            // {none} again.
            QList<std::optional<QString>> cursors = m_cursors;
            cursors.append(nextCursor);
            showPage(std::move(cursors));
        });

        auto *footer = new QHBoxLayout;
        footer->addWidget(previous);
        footer->addWidget(counter, 1);
        footer->addWidget(next);
        column->addLayout(footer);
    }
    return content;
}

QWidget *CompanionCouponPicker::couponPanel(const CompanionSelectableCoupon &coupon,
                                            const QDateTime &now)
{
    const CompanionBenefitItem &item = coupon.item;
    // No reason means that the coupon can be used. This one value decides the amount's colour, the
    // error line, the button's text and whether the button can be clicked, so these cannot
    // disagree.
    const std::optional<QString> reason = coupon.unavailableReason(m_productId, m_orderMinor, now);

    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    const QString title = item.title.isEmpty() ? QStringLiteral("服务优惠券") : item.title;
    row->addWidget(orvatTextLabel(title, OrvatTextStyles::titleMedium), 1);
    row->addWidget(orvatTextLabel(companionMoney(item.discountMinor),
                                  OrvatTextStyles::titleMedium.withColor(
                                      reason ? OrvatColors::secondaryText : OrvatColors::brand)));

    QList<QWidget *> children{top};
    // A minimum of zero or less is shown as having no minimum at all.
    children.append(orvatTextLabel(item.minOrderMinor > 0
                                       ? QStringLiteral("满") + companionMoney(item.minOrderMinor) +
                                             QStringLiteral("可用")
                                       : QStringLiteral("无最低订单金额限制"),
                                   OrvatTextStyles::bodySmall));
    children.append(orvatTextLabel(item.expiresAt
                                       ? QStringLiteral("有效至 ") + companionTime(item.expiresAt)
                                       : QStringLiteral("有效期待核验"),
                                   OrvatTextStyles::bodySmall));
    if (!item.rules.isEmpty())
        children.append(orvatTextLabel(item.rules, OrvatTextStyles::bodySmall));
    if (reason)
        children.append(
            orvatTextLabel(*reason, OrvatTextStyles::bodySmall.withColor(OrvatColors::error)));

    // The reason wins over this flag in the button's text: the order's current coupon reads
    // "不可使用", not "已选择此券", once it can no longer serve the order.
    const bool chosen = m_currentCouponId && *m_currentCouponId == item.id;
    auto *button = new QPushButton(reason   ? QStringLiteral("不可使用")
                                   : chosen ? QStringLiteral("已选择此券")
                                            : QStringLiteral("使用此券"));
    button->setObjectName(kUsePrefix + item.id);
    // Every panel's button reads alike; say which coupon it is for.
    QStringList about{title, companionMoney(item.discountMinor)};
    if (reason)
        about << *reason;
    button->setAccessibleDescription(about.join(QStringLiteral("，")));
    styleCompanionButton(button, CompanionButtonLook::Outlined);
    button->setEnabled(!reason);
    // The handler keeps its own copy of the coupon, because the reference belongs to the page
    // data. A coupon that is already chosen stays clickable and simply returns itself.
    if (!reason) {
        connect(button, &QPushButton::clicked, this,
                [this, coupon] { choose(CompanionCouponSelection{coupon}); });
    }
    children.append(button);

    CompanionPanel *panel = companionPanelOf(children);
    panel->setObjectName(QStringLiteral("companion-coupon-") + item.id);
    return panel;
}

void CompanionCouponPicker::choose(CompanionCouponSelection selection)
{
    // The type passed here must stay CompanionCouponSelection, since showCompanionCouponPicker()
    // casts the result to exactly that type.
    popOverlay(this, std::move(selection));
}

void CompanionCouponPicker::showPage(QList<std::optional<QString>> cursors)
{
    // The new stack must be in place before the rebuild reads it. The scroll area outlives the
    // pages, so without the reset a new page would open at the old page's offset.
    m_cursors = std::move(cursors);
    m_scroll->verticalScrollBar()->setValue(0);
    watcher().scheduleUpdate();
}

QCoro::Task<std::optional<CompanionCouponSelection>>
showCompanionCouponPicker(const QWidget *context, QString productId, qint64 orderMinor,
                          std::optional<QString> currentCouponId)
{
    auto *picker =
        new CompanionCouponPicker(std::move(productId), orderMinor, std::move(currentCouponId));
    auto *sheet = new OrvatBottomSheet(picker);
    sheet->setMaxHeightFraction(0.85);
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    // The pointer form of any_cast gives null for an empty or different value instead of throwing,
    // so a sheet closed without a choice falls through to nullopt.
    if (const auto *chosen = std::any_cast<CompanionCouponSelection>(&result))
        co_return *chosen;
    co_return std::nullopt;
}

} // namespace orvat
