/*
 * Supplies the rows for cash income: a balance panel, a withdrawal panel, a link to the recipients
 * page, and the withdrawal and ledger records. The constructor registers the record lists as
 * sections in the shared sections object and listens to the account provider, whose changes and
 * failures both go out as `changed()`. `fingerprint()` puts a block's current state into text, and
 * `buildBlock()` draws the same state as a new widget, so the two must cover the same blocks and
 * values. Taps leave through the router, guarded navigation or the appeal callback, and those
 * handlers hold weak pointers because a page can close while they wait.
 */
#include "companion_income_view.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/api/companion/companion_commands.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion_income/companion_withdrawal.h"
#include "app/utils/action_guard.h"
#include "companion_benefit_sections.h"
#include "companion_benefit_widgets.h"
#include "companion_income_routes.h"
#include "companion_ledger_row.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.income_view");
const QString kApplied = QStringLiteral("提现申请已提交，请在记录中查看处理进度");

QWidget *sectionTitle(const QString &text)
{
    QLabel *title = companionBenefitText(text, OrvatTextStyles::titleMedium);
    title->setContentsMargins(0, 12, 0, 4);
    return title;
}

// A reload that still has its old value counts as "data", so the text does not flip to "loading"
// on each refresh. A retry after an error with no value reads "loading", and an error that has
// settled reads "error:" plus its message even if an older value remains.
QString stateText(const AsyncValue<CompanionAccount> &value)
{
    if (value.isLoading() && !value.hasValue())
        return QStringLiteral("loading");
    if (value.hasError() && !value.isLoading())
        return QStringLiteral("error:") + companionErrorText(value.error());
    return QStringLiteral("data");
}

// Guarded only while it starts: the recipients page opens help over itself.
QCoro::Task<> pushRecipients(QPointer<QWidget> page)
{
    // `false` leaves out `?pick=1`, so the recipients page opens for viewing and not to choose an
    // account for a withdrawal.
    co_await GuardedNavigation::pushGuarded(page, companionRecipientsLocation(false));
}

} // namespace

const QString CompanionIncomeView::withdrawalsPath = QStringLiteral("/withdrawals");
const QString CompanionIncomeView::ledgerPath = QStringLiteral("/benefits/ledger?asset=cash");
const QString CompanionIncomeView::appealsPath = QStringLiteral("/benefits/appeals");

// The page becomes the QObject parent and so deletes this view. `container` and `sections` are
// kept by reference and must outlive it; `appeal` may be empty, which `buildWithdrawal()` checks
// on click.
CompanionIncomeView::CompanionIncomeView(ProviderContainer &container,
                                         CompanionBenefitSections &sections, QWidget *page,
                                         std::function<void(QString, QString)> appeal)
    : QObject(page)
    , m_container(container)
    , m_sections(sections)
    , m_page(page)
    , m_appeal(std::move(appeal))
    , m_withdrawGuard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
{
    m_withdrawals = m_sections.add(withdrawalsPath, {});
    // The returned index is dropped, so `ownsItems()` answers false for appeal rows and `headOf()`
    // gives them no title.
    m_sections.add(appealsPath, {});
    m_ledger = m_sections.add(ledgerPath, {});
    // The listeners test a weak pointer instead of capturing `this`, so a late notification does
    // nothing once the view is gone.
    QPointer<CompanionIncomeView> self(this);
    const auto changed = [self](const auto &) {
        if (self)
            emit self->changed();
    };
    // A failure sends the same signal as a new value, because the error text is part of the
    // fingerprint and the panels draw the error state too.
    const auto failed = [self](std::exception_ptr) {
        if (self)
            emit self->changed();
    };
    m_subscriptions.push_back(container.listen(companionAccountProvider, changed, failed));
}

CompanionIncomeView::~CompanionIncomeView() = default;

// The order here is the order of the fixed blocks. `LedgerTitle` is left out because it belongs to
// a section and comes from `headOf()`.
std::vector<int> CompanionIncomeView::blocks() const
{
    return {Balance, Withdraw, Recipients, WithdrawalsTitle};
}

// Gives the title block that goes with a section, or -1 for none. The withdrawals title is already
// among `blocks()`, so naming it here as well would give it twice.
int CompanionIncomeView::headOf(int section) const
{
    return section == m_ledger ? int(LedgerTitle) : -1;
}

// A range test, so it depends on the enum: `Balance` must stay the lowest value and `LedgerTitle`
// the highest, with nothing foreign between them.
bool CompanionIncomeView::ownsBlock(int block) const
{
    return block >= Balance && block <= LedgerTitle;
}

bool CompanionIncomeView::ownsItems(int section) const
{
    return section == m_withdrawals || section == m_ledger;
}

// Reads the shared command state, so a command started elsewhere on the same provider also
// disables the apply button.
bool CompanionIncomeView::commandRunning() const
{
    return m_container.read(companionCommandsProvider).isLoading();
}

// Text for a block's present state. With 12345 available, nothing frozen and no debts, a loaded
// balance gives "可提现余额|data|12345|0|0|0". Without a value the numbers are left out, and an unknown
// block gives an empty string. An account field newly drawn by a block needs adding here too, or
// its change would leave the text the same.
QString CompanionIncomeView::fingerprint(int block) const
{
    const auto &account = m_container.read(companionAccountProvider);
    // The part before the first "|" is what the list reads out for the row.
    QString text = stateText(account);
    const CompanionAccount *value = account.valueOrNull();
    switch (block) {
    case Balance:
        text = QStringLiteral("可提现余额|") + text;
        if (value)
            text += QStringLiteral("|%1|%2|%3|%4")
                        .arg(value->availableCashMinor)
                        .arg(value->frozenCashMinor)
                        .arg(value->cashDebtMinor)
                        .arg(value->pointsDebt);
        return text;
    case Withdraw:
        text = QStringLiteral("申请提现|") + text;
        if (value)
            text += QStringLiteral("|%1|%2|%3|%4|%5")
                        .arg(value->availableCashMinor)
                        .arg(value->cashDebtMinor)
                        .arg(int(value->cashChannelEnabled))
                        .arg(int(value->withdrawalRestricted))
                        .arg(int(value->withdrawalUsedToday));
        // The busy mark is needed because `buildWithdraw()` disables its button while a command
        // runs, though no account field changes then.
        return text + (commandRunning() ? QStringLiteral("|busy") : QString());
    case Recipients:
        return QStringLiteral("收款账户");
    case WithdrawalsTitle:
        return QStringLiteral("提现记录");
    case LedgerTitle:
        return QStringLiteral("收入流水");
    default:
        return {};
    }
}

// An unknown block yields an empty widget, not null, so callers can place the result without a
// check.
QWidget *CompanionIncomeView::buildBlock(int block)
{
    switch (block) {
    case Balance:
        return buildBalance();
    case Withdraw:
        return buildWithdraw();
    case Recipients:
        return buildRecipients();
    case WithdrawalsTitle:
        return sectionTitle(QStringLiteral("提现记录"));
    case LedgerTitle:
        return sectionTitle(QStringLiteral("收入流水"));
    default:
        return new QWidget;
    }
}

// Hands the account state to a `CompanionAsync` along with a builder for the loaded panel.
// Retrying invalidates the account provider, which is also what the withdrawal panel reads, so one
// retry serves both.
QWidget *CompanionIncomeView::buildBalance()
{
    auto *view = new CompanionAsync;
    view->setObjectName(QStringLiteral("companion_income_balance"));
    ProviderContainer *container = &m_container;
    view->setRetry([container] { container->invalidate(companionAccountProvider); });
    view->setValue(
        m_container.read(companionAccountProvider),
        [](const CompanionAccount &account) -> QWidget * {
            auto *panel = new CompanionPanel;
            panel->addFullWidthChild(companionBenefitText(QStringLiteral("可提现余额"),
                                                          OrvatTextStyles::bodySmall,
                                                          OrvatColors::secondaryText));
            const QString cash = companionMoney(account.availableCashMinor);
            QLabel *amount =
                companionBenefitText(cash, OrvatTextStyles::headlineMedium, OrvatColors::brand);
            amount->setObjectName(QStringLiteral("companion_income_cash"));
            // The spoken name joins label and amount, since the amount label alone would be read
            // as a bare figure.
            amount->setAccessibleName(QStringLiteral("可提现余额 ") + cash);
            panel->addFullWidthChild(amount);
            auto *figures = new QWidget;
            auto *line = new QHBoxLayout(figures);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(16);
            line->addWidget(companionBenefitText(QStringLiteral("冻结金额 ") +
                                                     companionMoney(account.frozenCashMinor),
                                                 OrvatTextStyles::bodyMedium));
            // The debt figure appears only above zero; a debt of 0 leaves just the frozen amount
            // in the line.
            if (account.cashDebtMinor > 0) {
                QLabel *debt = companionBenefitText(QStringLiteral("待抵扣金额 ") +
                                                        companionMoney(account.cashDebtMinor),
                                                    OrvatTextStyles::bodyMedium);
                debt->setObjectName(QStringLiteral("companion_income_debt"));
                line->addWidget(debt);
            }
            line->addStretch(1);
            panel->addFullWidthChild(figures);
            panel->addFullWidthChild(companionBenefitText(
                QStringLiteral("余额、冻结金额与实际到账记录分别展示，以提现处理结果为准。"),
                OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            // A plain widget paints its palette's window colour only with auto fill on; without it
            // the one-pixel rule would not show the outline colour.
            divider->setAutoFillBackground(true);
            QPalette rule = divider->palette();
            rule.setColor(QPalette::Window, OrvatColors::outline);
            divider->setPalette(rule);
            panel->addFullWidthChild(divider);
            // Points are a plain count, so they are printed as they are and do not go through
            // `companionMoney()`.
            if (account.pointsDebt > 0)
                panel->addFullWidthChild(companionBenefitText(
                    QStringLiteral("待抵扣积分 %1，可在我的积分查看详情。").arg(account.pointsDebt),
                    OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
            return panel;
        });
    return view;
}

// Shows the notices that apply to the account, the largest amount by balance, and the apply
// button. The form itself opens on another page through `withdraw()`.
QWidget *CompanionIncomeView::buildWithdraw()
{
    auto *view = new CompanionAsync;
    view->setObjectName(QStringLiteral("companion_income_withdraw"));
    ProviderContainer *container = &m_container;
    view->setRetry([container] { container->invalidate(companionAccountProvider); });
    // Taken once and captured by value, so a panel keeps the state it was built with; a command
    // that starts or ends shows only after a rebuild.
    const bool busy = commandRunning();
    QPointer<CompanionIncomeView> self(this);
    view->setValue(m_container.read(companionAccountProvider),
                   [self, busy](const CompanionAccount &account) -> QWidget * {
                       auto *panel = new CompanionPanel;
                       const auto line = [panel](const QString &text,
                                                 const QColor &color = OrvatColors::text) {
                           panel->addFullWidthChild(
                               companionBenefitText(text, OrvatTextStyles::bodyMedium, color));
                       };
                       // These notices are tested independently and can stack: a closed channel
                       // together with a cash debt shows both lines.
                       if (!account.cashChannelEnabled)
                           line(QStringLiteral("提现渠道尚未开放，已有余额和明细可查询。"));
                       if (account.withdrawalRestricted)
                           line(QStringLiteral("提现资格受限，请联系平台处理。"));
                       if (account.withdrawalUsedToday)
                           line(QStringLiteral("今日已申请提现，请明日再试。"));
                       if (account.cashDebtMinor > 0)
                           line(QStringLiteral("存在待抵扣款项，暂不可提现。"));
                       line(QStringLiteral("按余额计算最多可提 ") +
                            companionMoney(companionWithdrawalMaximumMinor(account)));
                       line(QStringLiteral("100元起提，每次须为100元整数倍；每天只能申请一次。"),
                            OrvatColors::secondaryText);
                       if (account.cashChannelEnabled)
                           line(QStringLiteral("提交后预计次日到账，实际以渠道打款结果为准。"),
                                OrvatColors::secondaryText);
                       auto *apply = new QPushButton(QStringLiteral("申请提现"));
                       apply->setObjectName(QStringLiteral("companion_income_apply"));
                       apply->setAccessibleName(apply->text());
                       styleCompanionButton(apply, CompanionButtonLook::Filled);
                       // Both conditions must hold: the account rules permit a withdrawal, and no
                       // command is running.
                       apply->setEnabled(companionWithdrawalAllowed(account) && !busy);
                       // The button is the connection's context, so the connection ends with it;
                       // the weak pointer covers the view going first.
                       QObject::connect(apply, &QPushButton::clicked, apply, [self] {
                           if (self)
                               self->withdraw();
                       });
                       panel->addChild(apply);
                       return panel;
                   });
    return view;
}

QWidget *CompanionIncomeView::buildRecipients()
{
    auto *icon = new OrvatLabel;
    icon->setPixmap(icon->style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(QSize(20, 20)));
    icon->setAccessibleName(QStringLiteral("收款账户"));
    // The tap handler needs only the page, so it holds that weakly and does not depend on this
    // view.
    QPointer<QWidget> page = m_page;
    auto *row = new MineSettingRow(QStringLiteral("收款账户"),
                                   {.subtitle = QStringLiteral("查看账户及核验状态"),
                                    .leading = icon,
                                    .onTap = [page] { spawn(pushRecipients(page), kTag); }});
    row->setObjectName(QStringLiteral("companion_income_recipients"));
    auto *panel = new CompanionPanel({}, QMargins(0, 4, 0, 4));
    panel->addFullWidthChild(row);
    // The outer box exists for the 8-pixel gap above the panel, which the panel's own margins
    // would put inside its frame.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(panel);
    return box;
}

// Anything outside the ledger section is drawn as a withdrawal, so pass only rows whose section
// `ownsItems()` accepts.
QWidget *CompanionIncomeView::buildItem(const CompanionBenefitRow &row)
{
    if (row.section == m_ledger)
        return new CompanionLedgerRow(row.item);
    return buildWithdrawal(row);
}

// Tries to show new data in an existing ledger row. False means `shown` was left untouched and a
// new widget is needed; withdrawal rows always take that path, as their appeal button keeps the id
// it was built with.
bool CompanionIncomeView::rebind(QWidget *shown, const CompanionBenefitRow &row) const
{
    if (row.kind != CompanionBenefitRow::Kind::Item || row.section != m_ledger)
        return false;
    // `findChild` searches below `shown` and does not test `shown` itself, so the ledger row must
    // sit inside it.
    auto *ledgerRow = shown->findChild<CompanionLedgerRow *>();
    if (!ledgerRow)
        return false;
    ledgerRow->bind(row.item);
    return true;
}

QWidget *CompanionIncomeView::buildWithdrawal(const CompanionBenefitRow &row)
{
    const CompanionBenefitItem &item = row.item;
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion_withdrawal_row"));
    auto *head = new QWidget;
    auto *line = new QHBoxLayout(head);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel *amount =
        companionBenefitText(companionMoney(item.amountMinor), OrvatTextStyles::bodyLarge);
    QFont bold = amount->font();
    bold.setBold(true);
    amount->setFont(bold);
    line->addWidget(amount, 1);
    QLabel *status = companionBenefitText(companionBenefitStatus(item.status),
                                          OrvatTextStyles::labelMedium, OrvatColors::brand);
    // Without wrapping the status stays on one line, and the amount, which has the stretch, takes
    // the remaining width.
    status->setWordWrap(false);
    line->addWidget(status);
    panel->addFullWidthChild(head);
    if (!item.recipientLabel.isEmpty())
        panel->addFullWidthChild(
            companionBenefitText(item.recipientLabel, OrvatTextStyles::bodyMedium));
    if (!item.reason.isEmpty())
        panel->addFullWidthChild(companionBenefitText(item.reason, OrvatTextStyles::bodySmall,
                                                      OrvatColors::secondaryText));
    auto *appeal = new QPushButton(QStringLiteral("申诉提现记录"));
    appeal->setObjectName(QStringLiteral("companion_withdrawal_appeal"));
    appeal->setAccessibleName(appeal->text());
    styleCompanionButton(appeal, CompanionButtonLook::Text);
    // Copied because the click comes long after this call, when the `row` reference may no longer
    // be valid.
    const QString id = item.id;
    QPointer<CompanionIncomeView> self(this);
    QObject::connect(appeal, &QPushButton::clicked, appeal, [self, id] {
        // Calling an empty `std::function` throws, so a view made without an appeal callback
        // ignores the click.
        if (self && self->m_appeal)
            self->m_appeal(QStringLiteral("withdrawal"), id);
    });
    panel->addChild(appeal);
    return panel;
}

// Starts the withdrawal flow through the guard as a spawned task, so the click handler returns at
// once while the coroutine waits for the pushed page.
void CompanionIncomeView::withdraw()
{
    QPointer<CompanionIncomeView> self(this);
    spawn(m_withdrawGuard->run([self] { return openWithdrawal(self); }), kTag);
}

// Opens the application page and waits for its result. It is static and takes the weak pointer by
// value, so the coroutine keeps its own copy and can tell when the view has been destroyed.
QCoro::Task<> CompanionIncomeView::openWithdrawal(QPointer<CompanionIncomeView> self)
{
    Router *router = self && self->m_page ? Router::of(self->m_page) : nullptr;
    if (!router)
        co_return;
    auto pushed = router->push(companionWithdrawalLocation());
    const std::any result = co_await std::move(pushed);
    // The pointer form of `any_cast` gives null for an empty result or another type instead of
    // throwing, so leaving the page without a result is treated as not applied.
    const bool *applied = std::any_cast<bool>(&result);
    // Checked again because the view or its page may have been destroyed during the wait; the
    // notice needs a live page and a result of true.
    if (!self || !self->m_page || !applied || !*applied)
        co_return;
    OrvatSnackBar::show(self->m_page, kApplied, std::chrono::seconds(4));
}

} // namespace orvat
