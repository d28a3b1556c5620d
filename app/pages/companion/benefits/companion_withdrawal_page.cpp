/*
 * Collects a payout account and an amount, checks them against the loaded account, and sends a
 * withdrawal application through the shared command runner. rebuild() watches the account and the
 * runner and ends in updateControls(), which sets what can be used. pickRecipient() runs
 * runPicker() to fetch an account from the recipients page; submit() validates, marks the page as
 * submitting and hands the request body to runSubmit(). Both coroutines are static and hold the
 * page through a QPointer, which they test again after each wait before touching it.
 */
#include "companion_withdrawal_page.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion_income/companion_withdrawal.h"
#include "app/utils/action_guard.h"
#include "companion_benefit_widgets.h"
#include "companion_income_routes.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.withdrawal_page");
const QString kRules = QStringLiteral("100元起提，每次须为100元整数倍；每天只能申请一次。提交后预计"
                                      "次日到账，实际以渠道打款结果为准。");
constexpr QColor kErrorRed{0xEF, 0x44, 0x44};
constexpr int kMaxColumnWidth = 720;

// The parameters are by value so that the coroutine frame owns them across the wait. It returns
// true when the command ends without throwing; an exception passes on to whoever awaits it.
QCoro::Task<bool> applyRun(std::shared_ptr<CompanionRepository> repository, OrderedJson body,
                           QString key)
{
    co_await repository->command(CompanionPath(QStringLiteral("/withdrawals")), body, key);
    co_return true;
}

QWidget *summaryPanel(const CompanionAccount &account)
{
    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(companionBenefitText(
        QStringLiteral("可提现余额"), OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
    const QString cash = companionMoney(account.availableCashMinor);
    QLabel *amount =
        companionBenefitText(cash, OrvatTextStyles::headlineMedium, OrvatColors::brand);
    amount->setObjectName(QStringLiteral("companion_withdrawal_cash"));
    // The visible label above is a separate widget, so the accessible name repeats it to give the
    // bare amount a meaning.
    amount->setAccessibleName(QStringLiteral("可提现余额 ") + cash);
    panel->addFullWidthChild(amount);
    const auto line = [panel](const QString &text) {
        panel->addFullWidthChild(companionBenefitText(text, OrvatTextStyles::bodyMedium));
    };
    // These notes are independent tests, not alternatives: a restricted account that also has a
    // debt shows both lines.
    if (!account.cashChannelEnabled)
        line(QStringLiteral("提现渠道尚未开放，已有余额和明细可查询。"));
    if (account.withdrawalRestricted)
        line(QStringLiteral("提现资格受限，请联系平台处理。"));
    if (account.withdrawalUsedToday)
        line(QStringLiteral("今日已申请提现，请明日再试。"));
    if (account.cashDebtMinor > 0)
        line(QStringLiteral("存在待抵扣款项，暂不可申请提现。"));
    QLabel *maximum = companionBenefitText(
        QStringLiteral("本次最多可提 ") + companionMoney(companionWithdrawalMaximumMinor(account)),
        OrvatTextStyles::bodyMedium);
    maximum->setObjectName(QStringLiteral("companion_withdrawal_maximum"));
    panel->addFullWidthChild(maximum);
    return panel;
}

} // namespace

CompanionWithdrawalPage::CompanionWithdrawalPage(QWidget *parent)
    : ConsumerWidget(parent)
    , m_summary(new CompanionAsync)
{
    setObjectName(QStringLiteral("companion_withdrawal_page"));
    m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新余额"));
    m_refresh->setObjectName(QStringLiteral("companion_withdrawal_refresh"));
    // Refreshing only invalidates the provider. The new account comes back through the watch in
    // rebuild(), as it does for the summary's retry below.
    connect(m_refresh, &OrvatIconButton::clicked, this,
            [this] { container().invalidate(companionAccountProvider); });

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxColumnWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(16, 16, 16, 24);
    stack->setSpacing(12);
    m_summary->setObjectName(QStringLiteral("companion_withdrawal_summary"));
    m_summary->setRetry([this] { container().invalidate(companionAccountProvider); });
    stack->addWidget(m_summary);

    auto *form = new CompanionPanel;
    m_recipientRow = new MineSettingRow(
        QStringLiteral("选择已核验收款账户"),
        {.subtitle = QStringLiteral("收款账户"), .onTap = [this] { pickRecipient(); }});
    m_recipientRow->setObjectName(QStringLiteral("withdrawal-recipient"));
    form->addFullWidthChild(m_recipientRow);

    QLabel *amountLabel = companionBenefitText(
        QStringLiteral("提现金额（元）"), OrvatTextStyles::bodySmall, OrvatColors::secondaryText);
    form->addFullWidthChild(amountLabel);
    auto *field = new QWidget;
    auto *fieldLine = new QHBoxLayout(field);
    fieldLine->setContentsMargins(0, 0, 0, 0);
    fieldLine->setSpacing(4);
    QLabel *prefix = companionBenefitText(QStringLiteral("¥ "), OrvatTextStyles::bodyLarge);
    prefix->setWordWrap(false);
    fieldLine->addWidget(prefix);
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("withdrawal-amount"));
    m_amount->setPlaceholderText(QStringLiteral("请输入100元整数倍"));
    m_amount->setAccessibleName(QStringLiteral("提现金额（元）"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountLabel->setBuddy(m_amount);
    // Any edit removes the last validation message, which was about the old text.
    connect(m_amount, &QLineEdit::textChanged, this, [this] { setError({}); });
    // Enter takes the same path as the button, so submit() does its own checks and does not count
    // on the button being enabled.
    connect(m_amount, &QLineEdit::returnPressed, this, &CompanionWithdrawalPage::submit);
    fieldLine->addWidget(m_amount, 1);
    form->addFullWidthChild(field);

    m_fill = new QPushButton(QStringLiteral("提取可提金额"));
    m_fill->setObjectName(QStringLiteral("companion_withdrawal_fill"));
    m_fill->setAccessibleName(m_fill->text());
    styleCompanionButton(m_fill, CompanionButtonLook::Text);
    connect(m_fill, &QPushButton::clicked, this, &CompanionWithdrawalPage::fillMaximum);
    auto *fillLine = new QWidget;
    auto *fillRow = new QHBoxLayout(fillLine);
    fillRow->setContentsMargins(0, 0, 0, 0);
    fillRow->addStretch(1);
    fillRow->addWidget(m_fill);
    form->addFullWidthChild(fillLine);

    m_errorLabel = companionBenefitText({}, OrvatTextStyles::bodySmall, kErrorRed);
    m_errorLabel->setObjectName(QStringLiteral("companion_withdrawal_error"));
    m_errorLabel->hide();
    form->addFullWidthChild(m_errorLabel);
    form->addFullWidthChild(
        companionBenefitText(kRules, OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
    stack->addWidget(form);

    m_submit = new QPushButton(QStringLiteral("提交提现申请"));
    m_submit->setObjectName(QStringLiteral("companion_withdrawal_submit"));
    styleCompanionButton(m_submit, CompanionButtonLook::Filled);
    connect(m_submit, &QPushButton::clicked, this, &CompanionWithdrawalPage::submit);
    stack->addWidget(m_submit);
    stack->addStretch(1);

    m_scaffold = new CompanionScaffold(
        QStringLiteral("申请提现"),
        centredColumnScroll(column, QStringLiteral("companion_withdrawal_scroll")), {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// Defaulted here and not in the header, where ActionGuard is only forward declared: destroying the
// unique_ptr needs the complete type.
CompanionWithdrawalPage::~CompanionWithdrawalPage() = default;

void CompanionWithdrawalPage::rebuild()
{
    // Made on the first rebuild because it needs the clock from the container. Until then
    // pickRecipient() does nothing.
    if (!m_pickGuard)
        m_pickGuard = std::make_unique<ActionGuard>(*container().read(clockProvider));
    m_summary->setValue(watch(companionAccountProvider), summaryPanel);
    // The runner is shared, so a command started by another page also counts as running here and
    // locks the form.
    m_commandRunning = watch(companionCommandsProvider).isLoading();
    // Has to come last, as it reads m_commandRunning through busy() and the account just watched.
    updateControls();
}

// Two sources: m_submitting covers this page's own application from submit() to the end of the
// runner's work, m_commandRunning covers whatever the shared runner is doing.
bool CompanionWithdrawalPage::busy() const
{
    return m_submitting || m_commandRunning;
}

// Gives a copy of the account only when it is settled. During a reload or after an error it is
// empty, even if the provider still holds an older value, so nothing is filled in or sent from
// outdated figures.
std::optional<CompanionAccount> CompanionWithdrawalPage::account() const
{
    auto &self = const_cast<CompanionWithdrawalPage &>(*this);
    const auto &value = self.read(companionAccountProvider);
    if (value.isLoading() || value.hasError())
        return std::nullopt;
    if (const CompanionAccount *account = value.valueOrNull())
        return *account;
    return std::nullopt;
}

// The recipient row and the amount depend only on busy(), so they stay usable while the account
// reloads. Filling and submitting also need a settled account that allows a withdrawal.
void CompanionWithdrawalPage::updateControls()
{
    const auto summary = account();
    const bool allowed = summary && companionWithdrawalAllowed(*summary);
    const bool isBusy = busy();
    m_refresh->setEnabled(!isBusy);
    m_recipientRow->setRowEnabled(!isBusy);
    m_amount->setEnabled(!isBusy);
    m_fill->setEnabled(allowed && !isBusy);
    m_submit->setEnabled(allowed && !isBusy);
    m_submit->setText(isBusy ? QStringLiteral("正在提交…") : QStringLiteral("提交提现申请"));
    m_submit->setAccessibleName(m_submit->text());
    // Three cases: a picked account with a label shows the label, one without shows the generic
    // name, and with none picked the row shows the prompt.
    const QString title = m_recipient && !m_recipient->recipientLabel.isEmpty()
                              ? m_recipient->recipientLabel
                          : m_recipient ? QStringLiteral("收款账户")
                                        : QStringLiteral("选择已核验收款账户");
    m_recipientRow->setTitle(title);
}

// Keeps the stored text, the label, its accessible name and its visibility in step. An empty
// string clears the message and hides the label.
void CompanionWithdrawalPage::setError(const QString &error)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setAccessibleName(error);
    m_errorLabel->setVisible(!error.isEmpty());
}

void CompanionWithdrawalPage::fillMaximum()
{
    const auto summary = account();
    if (!summary || !companionWithdrawalAllowed(*summary) || busy())
        return;
    m_amount->setText(companionWithdrawalYuan(companionWithdrawalMaximumMinor(*summary)));
    // Needed although textChanged also clears the error: QLineEdit sends no signal when the text
    // set equals the text already there.
    setError({});
}

void CompanionWithdrawalPage::pickRecipient()
{
    if (busy() || !m_pickGuard)
        return;
    // The guard's coroutine can outlast the page, so the lambda holds a QPointer and not this.
    QPointer<CompanionWithdrawalPage> self(this);
    spawn(m_pickGuard->run([self] { return runPicker(self); }), kTag);
}

QCoro::Task<> CompanionWithdrawalPage::runPicker(QPointer<CompanionWithdrawalPage> self)
{
    Router *router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    auto pushed = router->push(companionRecipientsLocation(true));
    const std::any result = co_await std::move(pushed);
    // The pointer form of any_cast gives null for an empty result or another type instead of
    // throwing. Leaving the recipients page without a choice therefore keeps the account picked
    // before.
    const auto *picked = std::any_cast<CompanionBenefitItem>(&result);
    if (!self || !picked)
        co_return;
    self->m_recipient = *picked;
    self->setError({});
    self->updateControls();
}

// Checks run in order and stop at the first that fails: already submitting, account not ready or
// not allowed, no verified recipient, bad amount. Only the last two leave a message, as the others
// already show in the disabled button.
void CompanionWithdrawalPage::submit()
{
    if (m_submitting)
        return;
    const auto summary = account();
    if (!summary || !companionWithdrawalAllowed(*summary))
        return;
    if (!m_recipient || m_recipient->status != QLatin1String("verified")) {
        setError(QStringLiteral("请选择已核验收款账户"));
        return;
    }
    // The empty result is tested first because the other tests dereference it. The amount must
    // then be at least one step, a whole number of steps, and within the available cash. With the
    // step of 100 yuan named in the message, 250 passes the minimum but fails the remainder test.
    const auto minor = companionWithdrawalMinor(m_amount->text().trimmed());
    if (!minor || *minor < kCompanionWithdrawalStepMinor ||
        *minor % kCompanionWithdrawalStepMinor != 0 || *minor > summary->availableCashMinor) {
        setError(QStringLiteral("请输入不超过可提现余额的100元整数倍"));
        return;
    }
    // Set before the coroutine is spawned, so a second Enter or click already finds it true and
    // returns.
    m_submitting = true;
    updateControls();
    OrderedJson body = OrderedJson::object();
    body["amount_minor"] = *minor;
    body["recipient_id"] = m_recipient->id;
    // The version of the account the checks above ran against, so the request states which balance
    // it was based on.
    body["expected_version"] = summary->version;
    spawn(runSubmit(this, std::move(body)), kTag);
}

QCoro::Task<> CompanionWithdrawalPage::runSubmit(QPointer<CompanionWithdrawalPage> self,
                                                 OrderedJson body)
{
    if (!self)
        co_return;
    // Taken before the wait, while the page is known to exist.
    ProviderContainer *container = &self->container();
    auto repository = container->read(companionRepositoryProvider);
    // The bind stores copies of the repository and the body and leaves only the key open; the
    // runner supplies that when it calls.
    std::function<QCoro::Task<bool>(QString)> run =
        std::bind(applyRun, repository, body, std::placeholders::_1);
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(QStringLiteral("withdrawal-application"), body, std::move(run));
    const auto applied = co_await std::move(pending);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so that a failed application leaves the form usable
    // again with its input intact.
    self->m_submitting = false;
    self->updateControls();
    if (!applied || !*applied)
        co_return;
    self->container().invalidate(companionAccountProvider);
    // Given without a query, unlike in the recipients page, so it covers the provider's lists as a
    // whole and not a single one.
    self->container().invalidate(companionBenefitItemsProvider);
    Router *router = Router::of(self);
    if (router)
        co_await router->pop(std::any(true));
}

} // namespace orvat
