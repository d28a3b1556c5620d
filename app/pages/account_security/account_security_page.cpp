/*
 * Builds the account and security screen and runs its actions. The constructor stacks three views,
 * and rebuild watches the providers, picks the view to show and fills the rows. A tap goes through
 * a short member method to a static coroutine in Flows, which may first ask through a dialog,
 * sheet or pushed page and then calls a view model, a repository or the session coordinator.
 * rebuild and the binding flow share m_bindingProvider and m_boundProviders, from which
 * updateProviders draws the provider rows.
 */
#include "account_security_page.h"

#include "account_security_destinations.h"
#include "app/api/auth/auth_repository.h"
#include "app/components/account_security/account_busy_button.h"
#include "app/components/account_security/account_provider_row.h"
#include "app/components/account_security/contact_discovery_setting.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/config/third_party_auth_capabilities.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_layout.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/legal/legal_document_type.h"
#include "app/services/auth/auth_repository_providers.h"
#include "app/services/auth/third_party_auth_exception.h"
#include "app/services/auth/third_party_auth_providers.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/session_store.h"
#include "app/viewmodels/account_security/post_visibility_view_model.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "cancel_account_sheet.h"
#include "change_password_page.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"
#include "post_visibility_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.security");
constexpr int kContentMaxWidth = OrvatLayout::contentColumnWidth;

MineSettingRow *settingRow(const QString &title, const QString &key, std::function<void()> onTap)
{
    MineSettingRowOptions options;
    options.onTap = std::move(onTap);
    auto *row = new MineSettingRow(title, std::move(options));
    row->setObjectName(key);
    return row;
}

// The error text without the prefix a plain exception's text may carry.
QString plainErrorText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    // Only a leading prefix is cut: "Exception: timeout" gives "timeout", while the same words
    // further inside the text stay.
    if (text.startsWith(QLatin1String("Exception: ")))
        text = text.mid(int(qstrlen("Exception: ")));
    return text;
}

// Answers with the bool of the chosen action, or with an empty any when the page has gone before
// the dialog could open. signOut reads either through any_cast.
QCoro::Task<std::any> signOutAsked(QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(QStringLiteral("退出当前设备？"),
                                        QStringLiteral("确认后需要重新登录当前账号。"));
    dialog->setObjectName(QStringLiteral("sign-out-dialog"));
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("确认退出"), true);
    auto asking = showOrvatDialog(context, dialog);
    std::any answer = co_await std::move(asking);
    co_return answer;
}

QCoro::Task<std::any> passwordPageShown(QPointer<QWidget> context, ProviderContainer *container)
{
    if (!context)
        co_return std::any();
    auto pushing = pushPageForResult(context, new ChangePasswordPage(*container));
    std::any result = co_await std::move(pushing);
    co_return result;
}

// Turns the sheet's optional into an any: a choice becomes a PostVisibility inside it, and no
// choice an empty any, which selectVisibility treats as nothing to save.
QCoro::Task<std::any> visibilitySheetShown(QPointer<QWidget> context, PostVisibility current)
{
    if (!context)
        co_return std::any();
    auto asking = showPostVisibilitySheet(context, current);
    const std::optional<PostVisibility> chosen = co_await std::move(asking);
    co_return chosen ? std::any(*chosen) : std::any();
}

QCoro::Task<std::any> cancelSheetShown(QPointer<QWidget> context, ProviderContainer *container,
                                       std::function<void()> onCancelled)
{
    if (!context)
        co_return std::any();
    auto asking = showCancelAccountSheet(context, container, std::move(onCancelled));
    const bool cancelled = co_await std::move(asking);
    co_return std::any(cancelled);
}

// Fits an opener that yields nothing to the any-valued action the guard runs. The opener is taken
// by value, so the callable lives in the coroutine's frame for as long as the pushed page is
// awaited.
QCoro::Task<std::any> openedBy(std::function<QCoro::Task<>(QWidget *)> open,
                               QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    auto opening = open(context);
    co_await std::move(opening);
    co_return std::any();
}

} // namespace

// The page's asynchronous work as static coroutines. The page can be destroyed during a co_await,
// so a flow gets it as a QPointer and tests it before touching it again. The container is a plain
// pointer and has to outlive every flow started with it.
struct AccountSecurityPage::Flows
{
    // Tells whether a result may still be applied: the page exists, the session is the one the
    // flow began with, and no termination barrier is up. If the user starts binding as A and is
    // signed in as B when the answer arrives, the identities differ and the answer is dropped.
    static bool stillActive(const QPointer<AccountSecurityPage> &self, ProviderContainer *container,
                            const SessionIdentity &identity)
    {
        return self && container->read(sessionIdentityProvider) == identity &&
               !container->read(sessionTerminationBarrierProvider);
    }

    // Authorizes with the provider, binds the credential to the signed-in user, then records the
    // binding and refreshes the profile. stillActive is asked again after each await, because the
    // session can change during every one of them.
    static QCoro::Task<> bind(QPointer<AccountSecurityPage> self, ProviderContainer *container,
                              QString provider)
    {
        // Taken before the first await; later it would be the identity of whatever session is
        // current by then, and the comparison would prove nothing.
        const SessionIdentity identity = container->read(sessionIdentityProvider);
        if (container->read(sessionTerminationBarrierProvider))
            co_return;
        // self needs no test here: a QCoro task runs at once up to its first suspension, so the
        // page that called is still there. The provider set here makes its row busy and blocks
        // further taps.
        self->m_bindingProvider = provider;
        self->updateProviders(self->m_boundProviders);
        try {
            const std::shared_ptr<ThirdPartyAuthService> service =
                container->read(thirdPartyAuthServiceProvider);
            auto authorizing = service->authorize(provider);
            const ThirdPartyCredential credential = co_await std::move(authorizing);
            // A credential without a provider ends the attempt with no message. The session test
            // keeps a credential obtained under one session from being bound under the next.
            if (credential.provider.isEmpty() || !stillActive(self, container, identity)) {
                finishBinding(self);
                co_return;
            }
            const std::shared_ptr<AuthRepository> repository =
                container->read(authRepositoryProvider);
            auto binding = repository->bindCurrentUserProvider(provider, credential.encode());
            co_await std::move(binding);
            if (!stillActive(self, container, identity)) {
                finishBinding(self);
                co_return;
            }
            MineViewModel &mine = container->read(mineViewModelProvider.notifier());
            mine.applyConfirmedProviderBinding(provider, identity);
            auto refreshing = mine.refresh(false);
            co_await std::move(refreshing);
            if (stillActive(self, container, identity))
                OrvatToast::show(self, QStringLiteral("绑定成功"));
        } catch (const ApiException &e) {
            if (stillActive(self, container, identity))
                OrvatToast::show(self, e.message());
        } catch (const ThirdPartyAuthException &e) {
            if (stillActive(self, container, identity))
                OrvatToast::show(self, e.message());
        } catch (const std::exception &e) {
            if (stillActive(self, container, identity))
                OrvatToast::show(self, plainErrorText(e));
        }
        // The early returns above do this too. With m_bindingProvider left set, tapProvider would
        // refuse every further tap.
        finishBinding(self);
    }

    static void finishBinding(const QPointer<AccountSecurityPage> &self)
    {
        if (!self)
            return;
        self->m_bindingProvider.reset();
        self->updateProviders(self->m_boundProviders);
    }

    static QCoro::Task<> changePassword(QPointer<AccountSecurityPage> self,
                                        ProviderContainer *container)
    {
        QPointer<QWidget> context(self.data());
        GuardedNavigation::Action action = std::bind(passwordPageShown, context, container);
        const std::optional<std::any> result =
            co_await GuardedNavigation::runGuardedNavigation(context, std::move(action));
        if (!self || !result)
            co_return;
        // The pointer form of any_cast yields null for an empty any or another type, where the
        // value form would throw.
        const bool *changed = std::any_cast<bool>(&*result);
        if (changed && *changed)
            OrvatToast::show(self, QStringLiteral("密码修改成功"));
    }

    static QCoro::Task<> open(QPointer<AccountSecurityPage> self,
                              std::function<QCoro::Task<>(QWidget *)> opener)
    {
        QPointer<QWidget> context(self.data());
        GuardedNavigation::Action action = std::bind(openedBy, std::move(opener), context);
        co_await GuardedNavigation::runGuardedNavigation(context, std::move(action));
    }

    static QCoro::Task<> openPrivacyAgreement(QPointer<AccountSecurityPage> self)
    {
        std::any scope = LegalDocumentReadScope::latest;
        auto pushing = GuardedNavigation::pushGuarded(self.data(), AppRoutes::privacyAgreement,
                                                      std::move(scope));
        co_await std::move(pushing);
    }

    static QCoro::Task<> selectVisibility(QPointer<AccountSecurityPage> self,
                                          ProviderContainer *container, PostVisibility current)
    {
        QPointer<QWidget> context(self.data());
        GuardedNavigation::Action action = std::bind(visibilitySheetShown, context, current);
        const std::optional<std::any> answer =
            co_await GuardedNavigation::runGuardedModal(context, std::move(action));
        if (!self || !answer)
            co_return;
        const auto *chosen = std::any_cast<PostVisibility>(&*answer);
        // Choosing the value already set ends here, with neither a save nor a toast.
        if (!chosen || *chosen == current)
            co_return;
        QString failure;
        try {
            auto saving = container->read(postVisibilityViewModelProvider.notifier()).save(*chosen);
            co_await std::move(saving);
        } catch (const ApiException &e) {
            failure = e.message();
        } catch (...) {
            failure = QStringLiteral("动态可见范围更新失败，请稍后重试");
        }
        // A second test is needed: the page may have closed while save was awaited, after the
        // first test passed.
        if (!self)
            co_return;
        OrvatToast::show(self, failure.isEmpty() ? QStringLiteral("动态可见范围已更新") : failure);
    }

    static QCoro::Task<> signOut(QPointer<AccountSecurityPage> self, ProviderContainer *container)
    {
        QPointer<QWidget> context(self.data());
        GuardedNavigation::Action action = std::bind(signOutAsked, context);
        const std::optional<std::any> answer =
            co_await GuardedNavigation::runGuardedModal(context, std::move(action));
        if (!self || !answer)
            co_return;
        const bool *confirmed = std::any_cast<bool>(&*answer);
        // Anything but a true bool counts as no, including an empty any.
        if (!confirmed || !*confirmed)
            co_return;
        co_await terminateAndSignIn(self, container, false);
    }

    // Opens the sheet and leaves the follow-up to a callback. The form calls it once the service
    // has accepted the request; a failed request does not reach it.
    static QCoro::Task<> cancelAccount(QPointer<AccountSecurityPage> self,
                                       ProviderContainer *container)
    {
        QPointer<QWidget> context(self.data());
        // The service has cancelled the account: every session of it has
        // ended there, so this one ends here without asking the service.
        std::function<void()> onCancelled = [self, container] {
            // The callback returns void, so the form cannot await it and the sign-out runs as a
            // task of its own.
            spawn(terminateAndSignIn(self, container, true), kTag);
        };
        GuardedNavigation::Action action =
            std::bind(cancelSheetShown, context, container, std::move(onCancelled));
        co_await GuardedNavigation::runGuardedModal(context, std::move(action));
    }

    // Shared end of signing out and of cancelling the account. The login page is opened only after
    // terminate has completed, and a terminate that throws leaves the route as it is.
    static QCoro::Task<> terminateAndSignIn(QPointer<AccountSecurityPage> self,
                                            ProviderContainer *container,
                                            bool serverAlreadyConfirmed)
    {
        if (!self)
            co_return;
        // The router outlives this page, which the sign-out may take down.
        QPointer<Router> router = Router::of(self);
        auto ending = container->read(sessionTerminationCoordinatorProvider.notifier())
                          .terminate(false, serverAlreadyConfirmed);
        co_await std::move(ending);
        if (router)
            router->go(AppRoutes::login);
    }

    static QCoro::Task<> reload(ProviderContainer *container)
    {
        auto refreshing = container->read(mineViewModelProvider.notifier()).refresh(false);
        co_await std::move(refreshing);
    }
};

// Builds all three views once; rebuild later only switches between them and fills in values.
// Widgets made without a parent are taken over by the layouts and the stack they are added to.
AccountSecurityPage::AccountSecurityPage(QWidget *parent)
    : ConsumerWidget(parent)
{
    setObjectName(QStringLiteral("account-security-page"));
    m_stack = new QStackedWidget;

    m_loadingView = new QWidget;
    m_loadingView->setObjectName(QStringLiteral("account-security-loading"));
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 24);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    m_errorView = new QWidget;
    m_errorView->setObjectName(QStringLiteral("account-security-error"));
    auto *errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->addStretch(1);
    QLabel *failed = orvatTextLabel(QStringLiteral("数据加载失败"),
                                    OrvatTextStyle{15, 500, OrvatColors::secondaryText});
    failed->setAlignment(Qt::AlignHCenter);
    errorLayout->addWidget(failed);
    errorLayout->addSpacing(12);
    m_reload = new QPushButton(QStringLiteral("重新加载"));
    m_reload->setObjectName(QStringLiteral("account-security-reload"));
    OrvatTheme::applyButtonVariant(m_reload, OrvatButtonVariant::Outlined);
    m_reload->setMinimumHeight(40);
    connect(m_reload, &QPushButton::clicked, this,
            [this] { spawn(Flows::reload(&container()), kTag); });
    errorLayout->addWidget(m_reload, 0, Qt::AlignHCenter);
    // With a stretch of 1 above and 2 below, the message sits over the middle: 300 spare pixels
    // are split into 100 above and 200 below.
    errorLayout->addStretch(2);

    m_contentView = buildContent();
    // The first widget added to a QStackedWidget becomes its current one, so the loading view
    // shows until rebuild decides otherwise.
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_contentView);

    m_scaffold = new MineDetailScaffold(QStringLiteral("账号与安全"), m_stack);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

AccountSecurityPage::~AccountSecurityPage() = default;

QWidget *AccountSecurityPage::shownView() const
{
    return m_stack->currentWidget();
}

QWidget *AccountSecurityPage::buildContent()
{
    // Account card.
    auto *phoneTrailing = new QWidget;
    auto *phoneLayout = new QHBoxLayout(phoneTrailing);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    phoneLayout->setSpacing(8);
    m_phoneText =
        orvatTextLabel(QStringLiteral("--"), OrvatTextStyle{15, 500, OrvatColors::secondaryText});
    m_phoneText->setWordWrap(false);
    m_phoneText->setObjectName(QStringLiteral("account-security-phone"));
    phoneLayout->addWidget(m_phoneText);
    phoneLayout->addWidget(new MineStatusBadge(QStringLiteral("已绑定"), OrvatColors::brand));
    MineSettingRowOptions phoneOptions;
    phoneOptions.trailing = phoneTrailing;
    phoneOptions.onTap = [this] {
        OrvatToast::show(this, QStringLiteral("手机号换绑接口尚未开放"));
    };
    m_phoneRow = new MineSettingRow(QStringLiteral("手机号"), std::move(phoneOptions));
    m_phoneRow->setObjectName(QStringLiteral("account-security-phone-row"));

    m_providerBox = new QWidget;
    auto *providerLayout = new QVBoxLayout(m_providerBox);
    providerLayout->setContentsMargins(0, 0, 0, 0);
    providerLayout->setSpacing(0);
    // Called with nothing bound and no capabilities to learn which rows exist. The row widgets are
    // fixed here, and updateProviders later matches states to them by position, so
    // accountProviderRows has to keep its order and number for any input.
    for (const ProviderRowState &state :
         accountProviderRows({}, ThirdPartyAuthCapabilities({}, {}), std::nullopt)) {
        auto *row = new AccountProviderRow(state);
        row->setOnProviderTap([this](const ProviderRowState &tapped) { tapProvider(tapped); });
        m_providerRows.append(row);
        // The divider goes into the box with its row, so hiding m_providerBox takes the dividers
        // with it and leaves no stray line in the card.
        providerLayout->addWidget(new MineCardDivider);
        providerLayout->addWidget(row);
    }

    m_passwordRow =
        settingRow(QStringLiteral("修改密码"), QStringLiteral("account-security-password-row"),
                   [this] { changePassword(); });
    m_devicesRow =
        settingRow(QStringLiteral("登录设备管理"), QStringLiteral("account-security-devices-row"),
                   [this] { guardedPush(openLoginDeviceManagementPage); });
    MineSectionCardStyle listStyle;
    // QMargins() is 0 on all sides, so the content brings its own insets, as the privacy heading
    // does below with 16, 14, 16 and 6.
    listStyle.padding = QMargins();
    auto *accountCard = new MineSectionCard({m_phoneRow, m_providerBox, new MineCardDivider,
                                             m_passwordRow, new MineCardDivider, m_devicesRow},
                                            listStyle);
    accountCard->setObjectName(QStringLiteral("account-security-account-card"));

    // Privacy card.
    QLabel *privacyHeading =
        orvatTextLabel(QStringLiteral("隐私设置"), OrvatTextStyle{15, 700, OrvatColors::text});
    privacyHeading->setObjectName(QStringLiteral("account-security-privacy-heading"));
    privacyHeading->setContentsMargins(16, 14, 16, 6);
    m_discovery = new ContactDiscoverySetting;
    m_visibilityRow = settingRow(QStringLiteral("谁可以看我的动态"),
                                 QStringLiteral("account-security-visibility-row"),
                                 [this] { selectPostVisibility(); });
    m_blockedRow =
        settingRow(QStringLiteral("黑名单管理"), QStringLiteral("account-security-blocked-row"),
                   [this] { guardedPush(openBlockedUsersPage); });
    m_privacyRow =
        settingRow(QStringLiteral("隐私协议"), QStringLiteral("account-security-privacy-row"),
                   [this] { spawn(Flows::openPrivacyAgreement(this), kTag); });
    auto *privacyCard =
        new MineSectionCard({privacyHeading, m_discovery, new MineCardDivider, m_visibilityRow,
                             new MineCardDivider, m_blockedRow, new MineCardDivider, m_privacyRow},
                            listStyle);
    privacyCard->setObjectName(QStringLiteral("account-security-privacy-card"));

    // Bottom area.
    m_signOut = new AccountBusyButton(QStringLiteral("退出登录"), OrvatButtonVariant::Outlined);
    m_signOut->setObjectName(QStringLiteral("account-security-sign-out"));
    connect(m_signOut, &QPushButton::clicked, this, [this] { signOut(); });
    m_cancelAccount = new QPushButton(QStringLiteral("注销账号"));
    m_cancelAccount->setObjectName(QStringLiteral("account-security-cancel-account"));
    OrvatTheme::applyButtonVariant(m_cancelAccount, OrvatButtonVariant::Text);
    m_cancelAccount->setMinimumHeight(40);
    connect(m_cancelAccount, &QPushButton::clicked, this, [this] { cancelAccount(); });

    auto *column = new QWidget;
    column->setMaximumWidth(kContentMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 24);
    columnLayout->setSpacing(12);
    columnLayout->addWidget(accountCard);
    columnLayout->addWidget(privacyCard);
    columnLayout->addSpacing(12);
    columnLayout->addWidget(m_signOut);
    columnLayout->addWidget(m_cancelAccount, 0, Qt::AlignHCenter);
    columnLayout->addStretch(1);

    QScrollArea *scroll = centredColumnScroll(column, QStringLiteral("account-security-scroll"));
    return scroll;
}

// Brings the screen in line with the providers. All watching happens before the early return for a
// missing profile, so the page goes on following them while it shows loading or failure.
void AccountSecurityPage::rebuild()
{
    // m_phoneRow is null until buildContent has run, so a rebuild arriving before that has no rows
    // to fill.
    if (!m_phoneRow)
        return;
    const AsyncValue<MineProfile> profile = watch(mineViewModelProvider);
    const AsyncValue<PostVisibility> visibility = watch(postVisibilityViewModelProvider);
    const bool signingOut = watch(sessionTerminationCoordinatorProvider).inProgress;
    // The value is not used here: updateProviders reads the barrier itself, and watching it makes
    // a change of it bring a new rebuild.
    watch(sessionTerminationBarrierProvider);
    const ThirdPartyAuthCapabilities capabilities = watch(thirdPartyAuthCapabilitiesProvider);
    if (capabilities.supports(QStringLiteral("apple")))
        watch(thirdPartyLoginAvailabilityProvider);
    // rebuild can run many times, and connecting on each run would call onLifecycle several times
    // per change. The flag is set even if there is no lifecycle, so it is looked up once.
    if (!m_lifecycleJoined) {
        m_lifecycleJoined = true;
        if (AppLifecycle *lifecycle = read(appLifecycleProvider))
            connect(lifecycle, &AppLifecycle::stateChanged, this,
                    [this](AppLifecycleState state) { onLifecycle(int(state)); });
    }

    // A profile that holds a value keeps the content on screen, even while it reloads or after a
    // failed refresh; the other two views are for having no value at all.
    const MineProfile *shown = profile.valueOrNull();
    if (!shown) {
        // An error that is being retried counts as loading, so the failure view gives way to the
        // spinner during a reload.
        const bool failed = profile.hasError() && !profile.isLoading();
        m_stack->setCurrentWidget(failed ? m_errorView : m_loadingView);
        return;
    }
    m_stack->setCurrentWidget(m_contentView);

    const QString phone = maskAccountPhone(shown->phone);
    m_phoneText->setText(phone);
    // The row draws the number and the badge: say them as well.
    m_phoneRow->setAccessibleDescription(phone + QStringLiteral("，已绑定"));

    m_providerBox->setVisible(capabilities.showsAccountBindings());
    // Runs even when the box is hidden, as it also stores the bound list the binding flow redraws
    // from.
    updateProviders(shown->authProviders);

    QString visibilityText;
    // Loading is asked first, so a reload shows as loading even if an older value or error is
    // still held.
    if (visibility.isLoading())
        visibilityText = QStringLiteral("加载中…");
    else if (visibility.hasError())
        visibilityText = QStringLiteral("读取失败");
    else
        visibilityText = postVisibilityLabel(visibility.value());
    m_visibilityRow->setValue(visibilityText);
    // The same three conditions as in selectPostVisibility, so the row can be tapped only when
    // there is a settled value to give to the sheet.
    m_visibilityRow->setTapEnabled(visibility.hasValue() && !visibility.isLoading() &&
                                   !visibility.hasError());

    m_signOut->setText(signingOut ? QStringLiteral("退出中…") : QStringLiteral("退出登录"));
    m_signOut->setActionEnabled(!signingOut);
    m_cancelAccount->setEnabled(!signingOut);
}

// Stores the bound list and redraws the provider rows. bind and finishBinding call it outside
// rebuild, hence read and not watch.
void AccountSecurityPage::updateProviders(const QStringList &bound)
{
    m_boundProviders = bound;
    ProviderContainer &c = container();
    const ThirdPartyAuthCapabilities capabilities = c.read(thirdPartyAuthCapabilitiesProvider);
    // Unset means the answer is not known; an empty list would mean it is known and names no
    // provider.
    std::optional<QStringList> available;
    if (capabilities.supports(QStringLiteral("apple"))) {
        const AsyncValue<QStringList> availability = c.read(thirdPartyLoginAvailabilityProvider);
        if (availability.hasValue() && !availability.isLoading() && !availability.hasError())
            available = availability.value();
    }
    const bool barrier = c.read(sessionTerminationBarrierProvider);
    const QList<ProviderRowState> rows = accountProviderRows(bound, capabilities, available);
    for (int i = 0; i < rows.size() && i < m_providerRows.size(); ++i) {
        // An unset optional equals no code. While "apple" is being bound, the first flag is true
        // only for the row with that code and the second for each row; with just the barrier up,
        // the first is false and the second true throughout.
        m_providerRows[i]->setState(rows[i], m_bindingProvider == rows[i].code,
                                    m_bindingProvider.has_value() || barrier);
    }
}

void AccountSecurityPage::tapProvider(const ProviderRowState &row)
{
    // One binding at a time: a second tap while one runs, or a tap while the barrier is up, is
    // dropped without a message.
    if (m_bindingProvider || container().read(sessionTerminationBarrierProvider))
        return;
    switch (row.tap()) {
    case ProviderTap::Nothing:
        return;
    case ProviderTap::ExplainBound:
    case ProviderTap::ExplainNotBindable:
        OrvatToast::show(this, row.explanation());
        return;
    case ProviderTap::StartBinding:
        spawn(Flows::bind(QPointer<AccountSecurityPage>(this), &container(), row.code), kTag);
        return;
    }
}

// The state comes as an int because the header does not declare AppLifecycleState, and is cast
// back here.
void AccountSecurityPage::onLifecycle(int state)
{
    if (AppLifecycleState(state) != AppLifecycleState::Resumed)
        return;
    if (container().read(thirdPartyAuthCapabilitiesProvider).supports(QStringLiteral("apple")))
        container().invalidate(thirdPartyLoginAvailabilityProvider);
}

void AccountSecurityPage::guardedPush(std::function<QCoro::Task<>(QWidget *)> open)
{
    spawn(Flows::open(QPointer<AccountSecurityPage>(this), std::move(open)), kTag);
}

void AccountSecurityPage::changePassword()
{
    spawn(Flows::changePassword(QPointer<AccountSecurityPage>(this), &container()), kTag);
}

// Reads the value again at the tap and hands it to the flow, which passes it to the sheet and
// compares the choice against it.
void AccountSecurityPage::selectPostVisibility()
{
    const AsyncValue<PostVisibility> visibility = read(postVisibilityViewModelProvider);
    if (!visibility.hasValue() || visibility.isLoading() || visibility.hasError())
        return;
    spawn(Flows::selectVisibility(QPointer<AccountSecurityPage>(this), &container(),
                                  visibility.value()),
          kTag);
}

void AccountSecurityPage::signOut()
{
    // A second termination is not started while one runs, even if the click came before the button
    // was disabled.
    if (container().read(sessionTerminationCoordinatorProvider).inProgress)
        return;
    spawn(Flows::signOut(QPointer<AccountSecurityPage>(this), &container()), kTag);
}

void AccountSecurityPage::cancelAccount()
{
    if (container().read(sessionTerminationCoordinatorProvider).inProgress)
        return;
    spawn(Flows::cancelAccount(QPointer<AccountSecurityPage>(this), &container()), kTag);
}

} // namespace orvat
