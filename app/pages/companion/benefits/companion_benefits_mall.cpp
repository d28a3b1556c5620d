// The points, coupons and mall parts of the benefits page: the points view's
// blocks, the coupon and mall item rows, the mall's two lists and redeeming.
#include "app/api/companion/companion_benefit_providers.h"
#include "app/api/companion/companion_commands.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/utils/action_guard.h"
#include "companion_benefit_widgets.h"
#include "companion_benefits_page.h"
#include "companion_ledger_row.h"
#include "companion_mall_view.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.benefits_mall");

// The button has no parent yet; the layout it is added to takes it over. The object name tells the
// buttons apart, since several share the same look.
QPushButton *mallButton(const QString &text, CompanionButtonLook look, const QString &objectName)
{
    auto *b = new QPushButton(text);
    b->setAccessibleName(text);
    b->setObjectName(objectName);
    styleCompanionButton(b, look);
    return b;
}

// The page is taken as a QPointer by value, so the coroutine holds its own guarded copy, which
// turns null if the page is destroyed.
QCoro::Task<> pushHome(QPointer<QWidget> page)
{
    co_await GuardedNavigation::pushGuarded(page, AppRoutes::companion);
}

// Available with an expiry that is not after now; a coupon without one never
// counts as expired here.
bool couponExpired(const CompanionBenefitItem &coupon, qint64 nowMs)
{
    // Other statuses give false even when the expiry has passed, so a coupon that is no longer
    // available keeps its own status text in buildCoupon() and does not turn into 已过期.
    return coupon.status == QLatin1String("available") && coupon.expiresAt &&
           coupon.expiresAt->toMSecsSinceEpoch() <= nowMs;
}

} // namespace

// Connects the mall view to this page through hooks: the view asks for rows and a footer, and the
// page builds them. The hooks are stored in another object, so they hold a guarded pointer and
// check it on each call instead of capturing this.
QWidget *CompanionBenefitsPage::buildMall()
{
    QPointer<CompanionBenefitsPage> self(this);
    CompanionMallView::Hooks hooks{
        .row = [self](const CompanionBenefitItem &item, CompanionMallView::Tab tab) -> QWidget * {
            // The view gets an empty widget and not null when the page is gone, so it can add the
            // result to a layout either way.
            if (!self)
                return new QWidget;
            // The items tab lists what can be redeemed; the other tab lists coupons already
            // redeemed, shown with the points they cost.
            return tab == CompanionMallView::Items
                       ? self->buildMallItem(item)
                       : self->buildCoupon(item, CouponMode::Redemption);
        },
        .footer = [self]() -> QWidget * { return self ? self->buildMallFooter() : new QWidget; },
        .details =
            [self] {
                if (self)
                    self->open(QStringLiteral("points"));
            },
    };
    m_mall = new CompanionMallView(m_container, std::move(hooks));
    return m_mall;
}

QWidget *CompanionBenefitsPage::buildMallFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("companion_mall_footer"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(12);
    QPointer<CompanionBenefitsPage> self(this);
    column->addWidget(companionBenefitLink(QStringLiteral("查看使用规则"), [self] {
        if (self)
            self->showRules(QStringLiteral("积分与服务券规则"),
                            QStringLiteral("积分用于兑换已上架权益，不能直接提现。服务券的适用范"
                                           "围、最低订单金额、有效期及撤销规则，以各张券的规则为"
                                           "准。"));
    }));
    column->addWidget(new CompanionBenefitNote(
        QStringLiteral("积分不能直接提现\n积分仅可用于兑换服务券等权益，现金奖励独立记账。")));
    return footer;
}

// Builds one redeemable item as a ticket with its redeem button inside. Tapping the ticket shows
// the rules, while the button starts redeem().
QWidget *CompanionBenefitsPage::buildMallItem(const CompanionBenefitItem &item)
{
    QPointer<CompanionBenefitsPage> self(this);
    // Copied because the lambda runs on a later tap, when the referenced item may no longer exist.
    const QString title = item.title;
    const QString rules = item.rules;
    const auto showItemRules = [self, title, rules] {
        if (self)
            self->showRules(title, rules);
    };
    const bool inStock = item.stock > 0;
    auto *redeemButton =
        mallButton(inStock ? QStringLiteral("兑换") : QStringLiteral("已兑完"),
                   CompanionButtonLook::Filled, QStringLiteral("companion_mall_redeem"));
    // Many rows carry the same button text, so the item's title is added to tell them apart when
    // read out.
    redeemButton->setAccessibleName(redeemButton->text() + QStringLiteral("：") + item.title);
    // Both conditions are evaluated while the row is built, so this line does not follow later
    // changes in stock or in a running command; a row built anew picks them up.
    redeemButton->setEnabled(inStock && !commandRunning());
    // The item is captured by value, so the redemption uses the id, version and cost of the row
    // that was tapped, even if the list changes meanwhile.
    connect(redeemButton, &QPushButton::clicked, this,
            [this, item] { spawn(redeem(this, item), kTag); });
    // A minimum order of zero or less means there is no threshold, so a general text replaces
    // 满…使用. With 30 valid days and a limit of 2 the validity line reads 有效30天 · 每人限兑2次.
    CompanionCouponTicket::Content content{
        .title = item.title,
        .amount = companionMoney(item.discountMinor),
        .condition =
            item.minOrderMinor > 0
                ? QStringLiteral("满") + companionMoney(item.minOrderMinor) + QStringLiteral("使用")
                : QStringLiteral("可用于抵扣适用服务费用"),
        .validity =
            QStringLiteral("有效%1天 · 每人限兑%2次").arg(item.validDays).arg(item.perUserLimit),
        .status = QString::number(item.pointsCost) + QStringLiteral(" 积分"),
        .statusColor = OrvatColors::brand,
    };
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("companion_mall_item_row"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(new CompanionCouponTicket(content, redeemButton, showItemRules));
    return box;
}

// Builds a coupon row for two places. Redemption mode shows the points spent, any other mode
// offers 去使用; the rules button and the cancel button do not depend on the mode.
QWidget *CompanionBenefitsPage::buildCoupon(const CompanionBenefitItem &coupon, CouponMode mode)
{
    // The clock counts microseconds while couponExpired() compares milliseconds, hence the
    // division: 1500000 becomes 1500.
    const qint64 nowMs = m_container.read(clockProvider)->epochMicros() / 1000;
    const bool available = coupon.status == QLatin1String("available");
    // Expiry is worked out from the clock and the status comes with the record, so available and
    // expired can both be true. The ticket then shows 已过期 and 去使用 is disabled.
    const bool expired = couponExpired(coupon, nowMs);
    QPointer<CompanionBenefitsPage> self(this);
    const QString title = coupon.title;
    const QString rules = coupon.rules;
    const auto showCouponRules = [self, title, rules] {
        if (self)
            self->showRules(title, rules);
    };
    auto *rulesButton = mallButton(QStringLiteral("使用规则"), CompanionButtonLook::Text,
                                   QStringLiteral("companion_coupon_rules"));
    connect(rulesButton, &QPushButton::clicked, this, showCouponRules);
    CompanionCouponTicket::Content content{
        .title = coupon.title,
        .amount = companionMoney(coupon.discountMinor),
        .condition =
            QStringLiteral("满") + companionMoney(coupon.minOrderMinor) + QStringLiteral("可用"),
        .validity = QStringLiteral("有效至 ") + companionTime(coupon.expiresAt),
        .status = expired ? QStringLiteral("已过期") : companionBenefitStatus(coupon.status),
        .statusColor = OrvatColors::brand,
    };
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("companion_coupon_row"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    // The rules button and a tap on the ticket run the same lambda, so both open the same rules.
    column->addWidget(new CompanionCouponTicket(content, rulesButton, showCouponRules));
    if (!coupon.rules.isEmpty())
        column->addWidget(companionBenefitText(coupon.rules, OrvatTextStyles::bodySmall,
                                               OrvatColors::secondaryText));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    if (mode == CouponMode::Redemption) {
        QLabel *spent =
            companionBenefitText(QStringLiteral("兑换消耗 %1 积分").arg(coupon.pointsCost),
                                 OrvatTextStyles::bodySmall, OrvatColors::secondaryText);
        spent->setObjectName(QStringLiteral("companion_coupon_spent"));
        spent->setWordWrap(false);
        actions->addWidget(spent, 0, Qt::AlignVCenter);
    } else {
        auto *use = mallButton(QStringLiteral("去使用"), CompanionButtonLook::Text,
                               QStringLiteral("companion_coupon_use"));
        use->setEnabled(available && !expired);
        connect(use, &QPushButton::clicked, this, [this] { spawn(pushHome(this), kTag); });
        actions->addWidget(use);
    }
    if (available) {
        auto *cancel = mallButton(QStringLiteral("撤销未使用兑换"), CompanionButtonLook::Text,
                                  QStringLiteral("companion_coupon_cancel"));
        cancel->setEnabled(!commandRunning());
        // Captures the whole coupon by value, because the reference passed to this method does not
        // last until the click.
        connect(cancel, &QPushButton::clicked, this,
                [this, coupon] { spawn(cancelRedemption(this, coupon), kTag); });
        actions->addWidget(cancel);
    }
    column->addLayout(actions);
    return box;
}

// A static style coroutine that takes a guarded pointer and a copy of the item, so neither depends
// on the row that started it. It wraps confirmRedeem() in an action guard.
QCoro::Task<> CompanionBenefitsPage::redeem(QPointer<CompanionBenefitsPage> self,
                                            CompanionBenefitItem item)
{
    if (!self)
        co_return;
    // The bind stores its own copies of the pointer and the item, so the action stays valid after
    // it is moved into the guard.
    ActionGuard::Action action = std::bind(&CompanionBenefitsPage::confirmRedeem, self, item);
    // The key contains the item's id, for example _confirmRedeem:7 for id 7, so different items
    // use different guard keys.
    co_await self->actionGuard(QStringLiteral("_confirmRedeem:") + item.id).run(std::move(action));
}

QCoro::Task<> CompanionBenefitsPage::confirmRedeem(QPointer<CompanionBenefitsPage> self,
                                                   CompanionBenefitItem item)
{
    // The cost fills %1 first and the rules go in last, so a percent sign followed by a digit
    // inside the rules text is not taken for a placeholder.
    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("确认兑换？"),
        QStringLiteral("将扣除%1积分。\n%2").arg(item.pointsCost).arg(item.rules));
    dialog->setObjectName(QStringLiteral("companion_redeem_dialog"));
    dialog->addAction(QStringLiteral("返回"), false);
    dialog->addAction(QStringLiteral("确认兑换"), true);
    // Nothing is sent by this method itself: the dialog, the path parts and the item's version are
    // all handed on, and the answer true from 确认兑换 is what stands for consent.
    co_await confirmThenPost(self, dialog, CompanionMallView::itemsPath, item.id,
                             QStringLiteral("/redemptions"), item.version);
}

// Reduces the account state to a string that can be compared to see whether the points block has
// to be built again. 120 available, 30 frozen and no debt give 120|30|0.
QString CompanionBenefitsPage::pointsFingerprint() const
{
    const auto &account = m_container.read(companionAccountProvider);
    // The order of the checks matters. A reload that still has a value passes both and yields the
    // same figures as before, so refreshing alone does not change the string. An error counts only
    // when nothing is loading, and then wins over an older value.
    if (account.isLoading() && !account.hasValue())
        return QStringLiteral("loading");
    if (account.hasError() && !account.isLoading())
        return QStringLiteral("error:") + companionErrorText(account.error());
    const CompanionAccount *value = account.valueOrNull();
    return value ? QStringLiteral("%1|%2|%3")
                       .arg(value->availablePoints)
                       .arg(value->frozenPoints)
                       .arg(value->pointsDebt)
                 : QStringLiteral("loading");
}

QWidget *CompanionBenefitsPage::buildPointsBlock(int block)
{
    switch (block) {
    case PointsBalance: {
        auto *view = new CompanionAsync;
        view->setObjectName(QStringLiteral("companion_points_balance"));
        // The retry captures the container and not the page, so it needs the container to outlive
        // the view but does not touch the page.
        ProviderContainer *container = &m_container;
        view->setRetry([container] { container->invalidate(companionAccountProvider); });
        // The account is read once while the block is built; pointsFingerprint() reads the same
        // provider, so a changed state shows up there as a different string.
        showCompanionPointsBalance(view, m_container.read(companionAccountProvider), {});
        return view;
    }
    case PointsTitle: {
        QLabel *title =
            companionBenefitText(QStringLiteral("积分明细"), OrvatTextStyles::titleMedium);
        title->setContentsMargins(0, 12, 0, 8);
        return title;
    }
    // Any block number other than the two above ends here, so a new block needs its own case or it
    // will appear as this note.
    default:
        return new CompanionBenefitNote(
            QStringLiteral("积分不能直接提现。退款或权益撤销后的变动，请以积分明细为准。"));
    }
}

QWidget *CompanionBenefitsPage::buildLedgerRow(const CompanionBenefitItem &item)
{
    return new CompanionLedgerRow(item);
}

} // namespace orvat
