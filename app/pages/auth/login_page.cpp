/*
 * Runs the sign-in page: password or SMS code login, login through an outside provider, and the
 * ways out to registration, password reset and feedback. A slot checks isBusy, and where agreement
 * is needed the consent, then spawns a coroutine from LoginPageFlows. The interaction number taken
 * from m_consent travels with the work, and results that belong to an earlier interaction are
 * mostly dropped. Provider attempts also carry a token, so a late result cannot disturb a newer
 * attempt. State changes end in refreshControls, which brings buttons and toast in line with the
 * fields, while rebuild reacts to watched providers.
 */
#include "login_page.h"

#include "app/api/auth/auth_route_args.h"
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/image/sorvane_wordmark.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/config/third_party_auth_capabilities.h"
#include "app/constants/optimized_image_assets.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/legal/ensure_remote_legal_scope.h"
#include "app/pages/legal/legal_document_page.h"
#include "app/services/auth/third_party_auth_exception.h"
#include "app/services/auth/third_party_auth_providers.h"
#include "app/services/diagnostics/diagnostics_providers.h"
#include "app/services/legal/authentication_consent_preparation.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/utils/input_validators.h"
#include "app/viewmodels/auth/auth_view_model.h"
#include "auth_consent.h"
#include "auth_page_support.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.auth");

// Fixes the left-to-right order of the buttons. refreshProviders also sorts by it when it puts an
// active provider back, and that pass drops names not listed here.
const QStringList &providerOrder()
{
    static const QStringList order{QStringLiteral("apple"), QStringLiteral("weixin"),
                                   QStringLiteral("douyin")};
    return order;
}

QString providerLabel(const QString &provider)
{
    if (provider == QLatin1String("apple"))
        return QStringLiteral("Apple");
    if (provider == QLatin1String("weixin"))
        return QStringLiteral("微信");
    // Anything other than the two names above falls through to this label, so a new provider needs
    // its own branch here and in providerIcon.
    return QStringLiteral("抖音");
}

QString providerIcon(const QString &provider)
{
    // The icon file name differs from the provider name in one case: "weixin" loads wechat.webp.
    const QString name = provider == QLatin1String("apple")    ? QStringLiteral("apple")
                         : provider == QLatin1String("weixin") ? QStringLiteral("wechat")
                                                               : QStringLiteral("douyin");
    return QStringLiteral("assets/images/optimized/figma/") + name + QStringLiteral(".webp");
}

// A line with "或" in its middle, above the provider buttons.
class SocialDivider : public QWidget
{
public:
    SocialDivider()
    {
        setObjectName(QStringLiteral("login-social-divider"));
        setFixedHeight(24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(orvatFont(13, 400));
        const QString text = QStringLiteral("或");
        // The extra 24 leaves 12 pixels free on each side of the text. With a width of 300 and
        // text 16 wide, textWidth is 40: the left line covers 0 to 129, the right one starts at
        // 170, and both are 130 long.
        const int textWidth = painter.fontMetrics().horizontalAdvance(text) + 24;
        const int middle = height() / 2;
        painter.fillRect(QRect(0, middle, (width() - textWidth) / 2, 1), AuthStyle::line);
        painter.fillRect(QRect((width() + textWidth) / 2, middle, (width() - textWidth) / 2, 1),
                         AuthStyle::line);
        painter.setPen(AuthStyle::headingGrey);
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
};

} // namespace

// The steps that await; each takes the page as a weak pointer and checks it
// after every await.
struct LoginPageFlows
{
    static QCoro::Task<> login(QPointer<LoginPage> page, int interaction, QString phone,
                               QString credential, LoginCredential kind)
    {
        const auto viewModel = page->m_container->read(currentPageLoginAuthViewModelProvider);
        std::optional<ProviderLoginResult> pending;
        std::exception_ptr failure;
        try {
            pending = co_await viewModel->login(phone, credential, Agreement::Ticked, kind);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (failure) {
            // Rethrown outside the original catch block so that the page check above comes first,
            // whatever the outcome was.
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &error) {
                page->showLoginApiError(error, interaction, QStringLiteral("登录请求"));
            } catch (...) {
                if (page->m_consent.sameInteraction(interaction))
                    AuthPage::showFailure(page, *page->m_container, QStringLiteral("login"),
                                          failure);
            }
        } else if (pending && AuthPage::isRouteCurrent(page)) {
            // If the result does not hold what the password setup page needs, the user gets the
            // generic text and stays here. AuthPage::open does not wait, so the submitting flag is
            // cleared right after the push starts.
            if (const auto args = PasswordSetupArgs::from(*pending))
                AuthPage::open(page, AppRoutes::passwordSetup, *args);
            else if (page->m_consent.sameInteraction(interaction))
                page->showToast(AuthPage::genericFailureText());
        }
        // Reached after success and failure alike. Leaving it set would keep isBusy true and block
        // every action that checks it.
        page->setSubmitting(false);
    }

    static QCoro::Task<> sendSms(QPointer<LoginPage> page, QString phone, int interaction)
    {
        if (!page)
            co_return;
        // Raised before the preparation, so the page already counts as busy while consent is being
        // prepared.
        page->setSendingSms(true);
        // The order matters: the preparation runs other code, so the page and the interaction are
        // checked again before the request goes out. A false result needs no message here, because
        // prepareAuthentication deals with its own failures.
        if (page->prepareAuthentication(interaction) && page &&
            page->m_consent.sameInteraction(interaction)) {
            const auto viewModel = page->m_container->read(currentPageLoginAuthViewModelProvider);
            std::exception_ptr failure;
            try {
                co_await viewModel->sendLoginSms(phone);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!page)
                co_return;
            if (!failure) {
                // Starts even if the interaction has changed meanwhile, because the code has been
                // sent and the wait before the next one applies regardless.
                page->m_smsButton->startCountdown();
            } else {
                try {
                    std::rethrow_exception(failure);
                } catch (const ApiException &error) {
                    page->showLoginApiError(error, interaction, QStringLiteral("发送登录验证码"));
                } catch (...) {
                    if (page->m_consent.sameInteraction(interaction))
                        AuthPage::showFailure(page, *page->m_container,
                                              QStringLiteral("send_login_sms"), failure);
                }
            }
        }
        if (page)
            page->setSendingSms(false);
    }

    // True while the page exists, the attempt is still the one on record and the consent
    // interaction has not moved on. Once resetAttempt has cleared the token, no number matches it.
    static bool attemptCurrent(const QPointer<LoginPage> &page, quint64 token, int interaction)
    {
        return page && page->m_attemptToken == token &&
               page->m_consent.sameInteraction(interaction);
    }

    static QCoro::Task<> providerLogin(QPointer<LoginPage> page, QString provider, quint64 token,
                                       int interaction)
    {
        if (!page->prepareAuthentication(interaction)) {
            // Only the attempt that still owns the state may clear it; a newer one may have taken
            // over.
            if (page && page->m_attemptToken == token)
                page->resetAttempt();
            co_return;
        }
        std::optional<ProviderPhoneBindingArgs> binding;
        std::exception_ptr failure;
        bool finished = false;
        try {
            if (attemptCurrent(page, token, interaction)) {
                const auto service = page->m_container->read(thirdPartyAuthServiceProvider);
                ThirdPartyAuthorization authorization = service->startLoginAuthorization(provider);
                // The handle is kept on the page so that cancelPendingProviderAuthorization and
                // the destructor can cancel it while this coroutine is suspended below.
                page->m_pendingAuthorization = authorization;
                page->m_phase = LoginPage::ProviderPhase::Authorizing;
                page->refreshControls();
                const ThirdPartyCredential credential = co_await authorization.credential();
                // The user may have cancelled or started again while the outside app was open. A
                // credential that arrives for an old attempt is dropped and not exchanged.
                if (attemptCurrent(page, token, interaction)) {
                    // The authorization has done its work. Removing the handle now keeps the later
                    // resetAttempt from cancelling it.
                    page->m_pendingAuthorization.reset();
                    // From here on cancelPendingProviderAuthorization leaves the attempt alone and
                    // isBusy is true, even if the user had returned to the app before.
                    page->m_phase = LoginPage::ProviderPhase::Exchanging;
                    page->m_returnedToApp = false;
                    page->refreshControls();
                    const auto viewModel =
                        page->m_container->read(currentPageLoginAuthViewModelProvider);
                    const ProviderLoginResult result = co_await viewModel->providerLogin(
                        credential.provider, credential.encode(), Agreement::Ticked);
                    finished = true;
                    if (attemptCurrent(page, token, interaction)) {
                        // Three outcomes: a binding leads to the phone binding page below, a
                        // session needs nothing more from this flow, and a result with neither
                        // shows the generic text.
                        binding = ProviderPhoneBindingArgs::from(result);
                        if (!binding && !result.session)
                            page->showToast(AuthPage::genericFailureText());
                    }
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        Q_UNUSED(finished);
        // Cancelling an attempt clears its token, so whatever error the cancellation produces
        // stays silent.
        if (failure && attemptCurrent(page, token, interaction)) {
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &error) {
                page->showLoginApiError(error, interaction, QStringLiteral("三方登录请求"));
            } catch (const ThirdPartyAuthException &error) {
                // Offers the feedback link beside the toast. Failures caught here leave
                // m_failureDetail as it was; only showLoginApiError writes it.
                page->m_feedbackLink = true;
                page->refreshControls();
                page->showToast(error.message());
            } catch (...) {
                page->m_feedbackLink = true;
                page->refreshControls();
                AuthPage::showFailure(page, *page->m_container, QStringLiteral("provider_login"),
                                      failure);
            }
        }
        // Runs before the binding page is opened, so the authorising toast and the disabled button
        // are gone by the time the page is covered.
        if (page && page->m_attemptToken == token)
            page->resetAttempt();
        // Tests the interaction alone. The token has just been cleared by resetAttempt, so
        // attemptCurrent would be false here even for a successful attempt.
        if (binding && page && page->m_consent.sameInteraction(interaction))
            AuthPage::open(page, AppRoutes::providerPhoneBinding, *binding);
    }

    static QCoro::Task<> findPassword(QPointer<LoginPage> page, int interaction)
    {
        const auto runtime = page->m_container->read(legalRuntimeProvider);
        const auto remote = runtime ? runtime->remoteState() : nullptr;
        // A blocking remote legal state has to be settled before the reset page may open. Without
        // a runtime or a remote state this step is skipped.
        if (remote && remote->blocking()) {
            if (!page->m_consent.actionCurrent(interaction)) {
                page->setPreparingFindPassword(false);
                co_return;
            }
            bool accepted = false;
            const QString scope = QStringLiteral("bootstrap");
            QWidget *context = page.data();
            try {
                accepted = co_await ensureRemoteLegalScope(context, scope);
            } catch (...) {
                // The failure is shown here, and accepted stays false, so the check below ends the
                // flow and releases the page.
                if (page)
                    AuthPage::showFailure(page, *page->m_container,
                                          QStringLiteral("find_password_legal"),
                                          std::current_exception());
            }
            if (!page)
                co_return;
            if (!accepted || !page->m_consent.sameInteraction(interaction)) {
                page->setPreparingFindPassword(false);
                co_return;
            }
        }
        // Evaluated from left to right: the preparation runs first, then the page is checked in
        // case it went away meanwhile, and only then is its consent read.
        if (!page->m_consent.prepare(interaction, QStringLiteral("prepare_find_password")) ||
            !page || !page->m_consent.actionCurrent(interaction)) {
            if (page)
                page->setPreparingFindPassword(false);
            co_return;
        }
        const QPointer<QWidget> context(page.data());
        // Awaited here instead of going through AuthPage::open, so the preparing flag keeps this
        // page busy until the guarded push has completed.
        auto pushing = GuardedNavigation::pushGuarded(context, AppRoutes::findPassword);
        co_await std::move(pushing);
        if (page)
            page->setPreparingFindPassword(false);
    }

    static QCoro::Task<> openFeedback(QPointer<LoginPage> page)
    {
        QString diagnostics;
        const QString pageName = QStringLiteral("login");
        ProviderContainer &container = *page->m_container;
        try {
            diagnostics = co_await collectAppDiagnostics(pageName, container);
        } catch (...) {
            if (page)
                AuthPage::showFailure(page, *page->m_container,
                                      QStringLiteral("collect_diagnostics"),
                                      std::current_exception());
            co_return;
        }
        if (!page)
            co_return;
        // The detail of the last login API error, if there was one, goes on a new line after the
        // collected diagnostics.
        QString text = diagnostics;
        if (page->m_failureDetail)
            text += QLatin1Char('\n') + *page->m_failureDetail;
        // The opener can be empty, in which case the link does nothing further.
        const HelpFeedbackOpener open = page->m_container->read(helpFeedbackOpenerProvider);
        if (open)
            open(page, HelpFeedbackRequest{text, FeedbackType::featureSuggestion});
    }
};

LoginPage::LoginPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { rebuild(); })
    , m_consent(*this, container)
    , m_clock(container.read(clockProvider))
    , m_smsGuard(*m_clock)
{
    setObjectName(QStringLiteral("login_page"));
    m_watcher.useContainer(container);
    // The sign-in consent preparation lives as long as the page.
    m_consentPreparation =
        container.listen(loginConsentPreparationProvider, [](const auto &...) {});

    AuthScaffoldOptions options;
    options.title = QStringLiteral("登录");
    options.topSpacing = 44;
    options.headingGap = 41;
    options.startPadding = 32;
    options.endPadding = 32;
    options.titleStyle = {34, 700, Qt::black, 0, 1.12};
    options.headingStyle = {17, 400, AuthStyle::loginHeadingGrey, 0, 1.35};
    options.keepsFocus = true;
    m_scaffold = new AuthScaffold(options);
    m_scaffold->setHeading(QStringLiteral("欢迎回到 "), new SorvaneWordmark(78));

    m_feedback = makeAuthTextButton(QStringLiteral("登录遇到问题？反馈问题"), {},
                                    AuthStyle::headingGrey, 13);
    m_feedback->setObjectName(QStringLiteral("login-feedback"));
    m_feedback->setVisible(false);
    connect(m_feedback, &QPushButton::clicked, this, &LoginPage::openFeedback);

    m_phone = makePhoneField(
        {QStringLiteral("login-phone-field"), QStringLiteral("login-phone-underline")});
    // Digits only here.
    m_phone->editor()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_phone));

    m_smsButton = new SmsCodeButton(m_clock);
    connect(m_smsButton, &QPushButton::clicked, this, &LoginPage::sendSms);
    m_visibility = new PasswordVisibilityButton(QStringLiteral("login-password-visibility"));
    connect(m_visibility, &PasswordVisibilityButton::toggleRequested, this,
            &LoginPage::setPasswordVisible);
    // The eye and the SMS button share one slot at the end of the credential field. applyMode
    // chooses which of them shows.
    m_trailing = new QStackedWidget;
    m_trailing->addWidget(m_visibility);
    m_trailing->addWidget(m_smsButton);
    m_trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    AuthLineFieldOptions credential;
    credential.hint = QStringLiteral("请输入密码");
    credential.trailing = m_trailing;
    credential.underlined = true;
    credential.fieldKey = QStringLiteral("login-credential-field");
    credential.underlineKey = QStringLiteral("login-credential-underline");
    m_credential = new AuthLineField(credential);

    m_modeToggle =
        makeAuthTextButton(QStringLiteral("验证码登录"), QStringLiteral("login-mode-toggle"));
    connect(m_modeToggle, &QPushButton::clicked, this, &LoginPage::toggleMode);
    m_forgot = makeAuthTextButton(QStringLiteral("忘记密码？"),
                                  QStringLiteral("login-forgot-password"), AuthStyle::headingGrey);
    connect(m_forgot, &QPushButton::clicked, this, &LoginPage::findPassword);
    auto *links = new QWidget;
    auto *linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->addWidget(m_modeToggle);
    linkRow->addStretch(1);
    linkRow->addWidget(m_forgot);

    m_loginButton = new AuthPrimaryButton(QStringLiteral("登录"));
    m_loginButton->setObjectName(QStringLiteral("login-submit"));
    m_loginButton->setRaised(true);
    m_loginButton->setLabelStyle({17, 600, Qt::white, 0, 1.2});
    connect(m_loginButton, &AuthPrimaryButton::activated, this, &LoginPage::login);

    m_registerLink = new AuthTextLink(QStringLiteral("还没有账号？ "), QStringLiteral("注册"));
    m_registerLink->setObjectName(QStringLiteral("login-register"));
    connect(m_registerLink, &QAbstractButton::clicked, this, &LoginPage::openRegistration);

    m_providerRow = new QWidget;
    m_providerRow->setObjectName(QStringLiteral("login-providers"));
    // Stays hidden until refreshProviders has at least one provider to offer.
    m_providerRow->setVisible(false);

    m_scaffold->addChild(m_feedback);
    m_scaffold->addChild(m_phone);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_credential);
    m_scaffold->addSpacing(10);
    m_scaffold->addChild(links);
    m_scaffold->addSpacing(28);
    m_scaffold->addChild(m_loginButton);
    m_scaffold->addSpacing(4);
    auto *registerRow = new QWidget;
    auto *registerLayout = new QHBoxLayout(registerRow);
    registerLayout->setContentsMargins(0, 0, 0, 0);
    registerLayout->addWidget(m_registerLink, 0, Qt::AlignHCenter);
    m_scaffold->addChild(registerRow);
    m_scaffold->addSpacing(24);
    m_scaffold->addChild(m_providerRow);

    m_agreement =
        new AuthAgreement(AuthStyle::loginAgreementUntickedText, AuthStyle::loginHeadingGrey);
    m_consent.bind(m_agreement);
    connect(m_agreement, &AuthAgreement::changeRequested, this, &LoginPage::setAgreement);
    connect(m_agreement, &AuthAgreement::userAgreementRequested, this,
            [this] { readAgreement(LegalDocumentType::userPolicy); });
    connect(m_agreement, &AuthAgreement::privacyPolicyRequested, this,
            [this] { readAgreement(LegalDocumentType::privacyAgreement); });
    m_scaffold->setFooter(m_agreement);

    connect(m_phone, &AuthLineField::submitted, this, &LoginPage::login);
    connect(m_credential, &AuthLineField::submitted, this, &LoginPage::login);

    // The eye and the SMS button are both in the chain although only one shows at a time; Tab
    // passes over the hidden one.
    AuthPage::chainTabOrder({m_feedback, m_phone->editor(), m_credential->editor(), m_visibility,
                             m_smsButton, m_modeToggle, m_forgot, m_loginButton, m_registerLink,
                             m_providerRow, m_agreement->toggle(), m_agreement->textLabel()});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Without a lifecycle object the page still works, but it does not learn that the user came
    // back from an outside app.
    if (AppLifecycle *lifecycle = container.read(appLifecycleProvider))
        connect(lifecycle, &AppLifecycle::stateChanged, this,
                [this](AppLifecycleState state) { onLifecycle(int(state)); });

    // These come last because they reach into widgets created above. applyMode also gives the
    // credential field its first mask, length limit and trailing button.
    applyMode();
    refreshControls();
    m_watcher.updateNow();
}

LoginPage::~LoginPage()
{
    // Late results of an outside attempt are dropped with the page.
    if (m_pendingAuthorization)
        m_pendingAuthorization->cancel();
    m_attemptToken.reset();
}

void LoginPage::rebuild()
{
    const SessionTerminationState &termination =
        m_watcher.watch(sessionTerminationCoordinatorProvider);
    scheduleLogoutNotice(termination.lastResult);
    // refreshProviders only reads these providers, so the watching happens here. Anything new it
    // reads must be watched here too, or the row will not follow its changes. Availability is
    // watched only where Apple login is supported, the one case in which it is read.
    if (m_watcher.watch(thirdPartyAuthCapabilitiesProvider).supports(QStringLiteral("apple")))
        m_watcher.watch(thirdPartyLoginAvailabilityProvider);
    refreshProviders();
}

QStringList LoginPage::offeredProviders() const
{
    return m_shownProviders;
}

void LoginPage::refreshProviders()
{
    const ThirdPartyAuthCapabilities capabilities =
        m_container->read(thirdPartyAuthCapabilitiesProvider);
    QStringList offered;
    if (capabilities.supports(QStringLiteral("apple"))) {
        const AsyncValue<QStringList> available =
            m_container->read(thirdPartyLoginAvailabilityProvider);
        // Until the availability is known, Apple is offered alone. Once known, its list is used as
        // it stands, even if it is empty.
        offered = available.hasValue() ? available.value() : QStringList{QStringLiteral("apple")};
    } else {
        for (const QString &provider : providerOrder()) {
            if (capabilities.supports(provider))
                offered.append(provider);
        }
    }
    // An attempt in progress keeps its button even when its provider is no longer offered. With
    // ["weixin", "douyin"] offered and "apple" active, the append gives weixin, douyin, apple, and
    // the second pass restores apple, weixin, douyin.
    if (m_activeProvider && !offered.contains(*m_activeProvider)) {
        offered.append(*m_activeProvider);
        QStringList ordered;
        for (const QString &provider : providerOrder()) {
            if (offered.contains(provider))
                ordered.append(provider);
        }
        offered = ordered;
    }
    // An unchanged list keeps the existing buttons. This return also skips refreshControls, so
    // callers that changed other state call it themselves.
    if (offered == m_shownProviders)
        return;
    m_shownProviders = offered;

    // A widget holds one layout at a time, so the old one has to go before a new one can be
    // installed. Only direct children are deleted: deleting a parent deletes its own children, and
    // a recursive search would list those a second time.
    delete m_providerRow->layout();
    qDeleteAll(m_providerRow->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_providerRow->setVisible(!offered.isEmpty());
    if (offered.isEmpty())
        return;
    auto *column = new QVBoxLayout(m_providerRow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new SocialDivider);
    auto *row = new QHBoxLayout;
    row->setSpacing(28);
    row->addStretch(1);
    for (const QString &provider : offered) {
        auto *button = new QToolButton;
        // refreshControls recognises the active provider's button by this name, so the prefix has
        // to be the same in both places.
        button->setObjectName(QStringLiteral("login-provider-") + provider);
        button->setText(providerLabel(provider));
        button->setAccessibleName(providerLabel(provider) + QStringLiteral("登录"));
        button->setIcon(QIcon(OptimizedImageAssets::resourcePath(providerIcon(provider))));
        button->setIconSize(QSize(44, 44));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        // A click does not take the focus away from the field being edited; the button is still
        // reachable with Tab.
        button->setFocusPolicy(Qt::TabFocus);
        button->setCursor(Qt::PointingHandCursor);
        // The name is captured by value because the list it comes from is local to this method.
        connect(button, &QToolButton::clicked, this, [this, provider] { providerLogin(provider); });
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    // New buttons start enabled, so the active provider's button has to be disabled again after a
    // rebuild.
    refreshControls();
}

void LoginPage::refreshControls()
{
    m_loginButton->setLoading(m_submitting);
    m_smsButton->setSending(m_sendingSms);
    m_feedback->setVisible(m_feedbackLink);
    for (QToolButton *button : m_providerRow->findChildren<QToolButton *>()) {
        const bool active =
            m_activeProvider &&
            button->objectName() == QStringLiteral("login-provider-") + *m_activeProvider;
        // Only the button of the running attempt is disabled, and it comes back once the user has
        // returned to the app. The others stay enabled and rely on isBusy to ignore presses.
        button->setEnabled(!active || m_returnedToApp);
    }
    // While another page covers this one the toast is taken down but m_authorisingToast stays set,
    // so a later refresh can bring it back.
    setAuthorisingToast(m_authorisingToast && AuthPage::isRouteCurrent(this));
}

bool LoginPage::isBusy() const
{
    if (m_submitting || m_sendingSms || m_preparingFindPassword)
        return true;
    if (m_phase == ProviderPhase::Preparing || m_phase == ProviderPhase::Exchanging)
        return true;
    // Waiting for the outside app blocks the page only until the user comes back. After that
    // another action may start, and it can cancel the attempt that is still waiting.
    return m_phase == ProviderPhase::Authorizing && !m_returnedToApp;
}

void LoginPage::setSubmitting(bool value)
{
    m_submitting = value;
    refreshControls();
}

void LoginPage::setSendingSms(bool value)
{
    m_sendingSms = value;
    refreshControls();
}

void LoginPage::setPreparingFindPassword(bool value)
{
    m_preparingFindPassword = value;
    refreshControls();
}

void LoginPage::setPasswordVisible(bool visible)
{
    m_passwordVisible = visible;
    applyMode();
}

void LoginPage::toggleMode()
{
    // Emptied before the mode changes, so a password never shows up unmasked in the code field and
    // a code is not taken for a password.
    m_credential->setText(QString());
    m_smsMode = !m_smsMode;
    applyMode();
}

void LoginPage::applyMode()
{
    QLineEdit *editor = m_credential->editor();
    if (m_smsMode) {
        editor->setPlaceholderText(QStringLiteral("验证码"));
        editor->setAccessibleName(QStringLiteral("验证码"));
        // Six matches the length the refusal text in login asks for. The digits pattern also
        // accepts an empty field, which login then refuses.
        editor->setMaxLength(6);
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editor));
        m_credential->setMasked(false);
        m_trailing->setCurrentWidget(m_smsButton);
        // A stacked widget asks for room for its largest page, so the size is fixed to the visible
        // button. Otherwise the small eye would occupy the width of the SMS button.
        m_trailing->setFixedSize(m_smsButton->sizeHint().expandedTo(m_smsButton->minimumSize()));
        m_modeToggle->setText(QStringLiteral("密码登录"));
    } else {
        editor->setPlaceholderText(QStringLiteral("请输入密码"));
        editor->setAccessibleName(QStringLiteral("请输入密码"));
        editor->setMaxLength(64);
        // QLineEdit does not own its validator, so clearing it alone would leave one behind on the
        // editor with each switch. On the first call there is none, and deleting null does
        // nothing.
        delete editor->validator();
        editor->setValidator(nullptr);
        // The chosen visibility survives a trip through SMS mode: a password field that was
        // unmasked before comes back unmasked, though empty.
        m_credential->setMasked(!m_passwordVisible);
        m_visibility->setShown(m_passwordVisible);
        m_trailing->setCurrentWidget(m_visibility);
        m_trailing->setFixedSize(m_visibility->sizeHint());
        m_modeToggle->setText(QStringLiteral("验证码登录"));
    }
    m_modeToggle->setAccessibleName(m_modeToggle->text());
}

void LoginPage::setAgreement(bool value)
{
    // An attempt still waiting was started under the earlier choice, so it is dropped before the
    // tick changes.
    cancelPendingProviderAuthorization();
    m_consent.set(value);
}

void LoginPage::readAgreement(LegalDocumentType type)
{
    cancelPendingProviderAuthorization();
    m_consent.touch();
    // AuthPage::open does nothing without a router, so a page standing alone shows the document
    // directly.
    if (Router::of(this)) {
        AuthPage::open(this,
                       type == LegalDocumentType::userPolicy ? AppRoutes::userPolicy
                                                             : AppRoutes::privacyAgreement,
                       LegalDocumentReadScope::login);
    } else {
        showLegalDocument(this, type, LegalDocumentReadScope::login);
    }
}

// Returns true only when the consent was prepared and the interaction is still the same.
// Exceptions are handled here, with a message if the interaction still holds, so callers simply
// stop on false.
bool LoginPage::prepareAuthentication(int interaction)
{
    QPointer<LoginPage> self(this);
    try {
        const auto preparation = m_container->read(loginConsentPreparationProvider);
        // The callback lets the preparation ask whether its result is still wanted. It holds the
        // page weakly, so it answers false once the page is gone.
        const bool prepared = preparation->prepare(
            [self, interaction] { return self && self->m_consent.sameInteraction(interaction); });
        return prepared && m_consent.sameInteraction(interaction);
    } catch (const ApiException &error) {
        showLoginApiError(error, interaction, QStringLiteral("登录准备／已有账号恢复"));
    } catch (...) {
        // Logged even if the user has moved on; the toast below appears only when the interaction
        // is unchanged.
        AuthPage::logFailure(m_container->read(loggerProvider), QStringLiteral("prepare_login"),
                             std::current_exception());
        if (m_consent.sameInteraction(interaction))
            showToast(QStringLiteral("暂时无法准备登录，请重试"));
    }
    return false;
}

QString LoginPage::traceIdText(const std::optional<QString> &traceId)
{
    // Accepts 1 to 80 letters, digits, underscores or hyphens. "ab-12" is shown as it is, while
    // "ab 12", an empty id or a missing one gives the placeholder.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
    if (traceId && pattern.match(*traceId).hasMatch())
        return *traceId;
    return QStringLiteral("未提供");
}

void LoginPage::showLoginApiError(const ApiException &error, int interaction, const QString &stage)
{
    // An error from an earlier interaction leaves no trace on the page: no toast, no feedback link
    // and no changed detail.
    if (!m_consent.sameInteraction(interaction))
        return;
    const QString none = QStringLiteral("未提供");
    m_feedbackLink = true;
    // Kept for openFeedback and replaced by the next API error. An error with status 500 but no
    // code or trace id gives four lines: the stage, a placeholder, 500 and a placeholder.
    m_failureDetail = QStringLiteral("登录失败阶段：") + stage + QStringLiteral("\n业务码：") +
                      (error.code() ? QString::number(*error.code()) : none) +
                      QStringLiteral("\nHTTP 状态：") +
                      (error.statusCode() ? QString::number(*error.statusCode()) : none) +
                      QStringLiteral("\ntrace_id：") + traceIdText(error.traceId());
    refreshControls();
    // The code is optional, and a missing one does not equal 40004, so such an error shows its own
    // message.
    showToast(error.code() == 40004 ? QStringLiteral("登录暂时无法完成，请稍后重试或反馈问题")
                                    : error.message());
}

void LoginPage::showToast(const QString &text)
{
    OrvatToast::show(this, text);
}

void LoginPage::login()
{
    // The busy check comes first, so a press during a running action does not get as far as asking
    // for consent.
    if (isBusy() || !m_consent.require())
        return;
    // The request carries the consents of the release in force: one the user
    // has not seen since ticking the box is not agreed to.
    if (!m_consent.tickedForCurrentRelease()) {
        cancelPendingProviderAuthorization();
        m_consent.releaseChanged();
        return;
    }
    const int interaction = m_consent.interaction();
    // Set before the cancellation, so the page already counts as busy while the old attempt is
    // cleared. The refresh that follows covers both changes.
    m_submitting = true;
    cancelPendingProviderAuthorization();
    refreshControls();
    // Cancelling and refreshing may have moved the consent on since the number was taken. In that
    // case nothing is sent and the button is released.
    if (!m_consent.sameInteraction(interaction)) {
        setSubmitting(false);
        return;
    }
    const QString phone = m_phone->text().trimmed();
    // Taken untrimmed, because spaces can be part of a password.
    const QString credential = m_credential->text();
    QString refusal;
    // The first failed check decides the toast. A password only has to be non-empty here; its
    // composition is left to the server's answer.
    if (!InputValidators::isMobile(phone))
        refusal = QStringLiteral("请输入正确的手机号");
    else if (m_smsMode && !InputValidators::isSmsCode(credential))
        refusal = QStringLiteral("请输入6位验证码");
    else if (!m_smsMode && credential.isEmpty())
        refusal = QStringLiteral("请输入密码");
    if (!refusal.isEmpty()) {
        showToast(refusal);
        setSubmitting(false);
        return;
    }
    spawn(LoginPageFlows::login(this, interaction, phone, credential,
                                m_smsMode ? LoginCredential::SmsCode : LoginCredential::Password),
          kTag);
}

void LoginPage::sendSms()
{
    if (m_smsButton->remaining() > 0 || isBusy() || !m_consent.require())
        return;
    // The number is read and checked now and handed to the flow by value, so the code goes to the
    // number that passed the check even if the field changes.
    const QString phone = m_phone->text().trimmed();
    if (!InputValidators::isMobile(phone)) {
        showToast(QStringLiteral("请输入正确的手机号"));
        return;
    }
    const int interaction = m_consent.interaction();
    QPointer<LoginPage> self(this);
    spawn(m_smsGuard.run([self, phone, interaction] {
        return LoginPageFlows::sendSms(self, phone, interaction);
    }),
          kTag);
}

void LoginPage::providerLogin(const QString &provider)
{
    if (isBusy() || !m_consent.require())
        return;
    const int interaction = m_consent.interaction();
    // Each attempt gets a new number. If attempt 1 is still waiting when attempt 2 starts, the
    // late result of 1 finds 2 on record and is ignored.
    const quint64 token = ++m_attemptCounter;
    // Must come before the assignments below, because resetAttempt clears those same fields and
    // would wipe out the new attempt.
    cancelPendingProviderAuthorization();
    m_attemptToken = token;
    m_activeProvider = provider;
    m_phase = ProviderPhase::Preparing;
    m_authorisingToast = true;
    // Runs after m_activeProvider is set, so the provider keeps its place in the row. The separate
    // refreshControls is needed because an unchanged list returns early.
    refreshProviders();
    refreshControls();
    spawn(LoginPageFlows::providerLogin(this, provider, token, interaction), kTag);
}

void LoginPage::findPassword()
{
    if (isBusy() || !m_consent.require())
        return;
    cancelPendingProviderAuthorization();
    // If the release in force is not the one that was ticked, the consent is told and the user has
    // to act again; the reset page does not open.
    if (!m_consent.tickedForCurrentRelease()) {
        m_consent.releaseChanged();
        return;
    }
    const int interaction = m_consent.interaction();
    setPreparingFindPassword(true);
    spawn(LoginPageFlows::findPassword(this, interaction), kTag);
}

void LoginPage::openRegistration()
{
    // Registration asks for no tick on this page, so only the busy check applies.
    if (isBusy())
        return;
    cancelPendingProviderAuthorization();
    AuthPage::open(this, AppRoutes::registration);
}

void LoginPage::openFeedback()
{
    const auto runtime = m_container->read(legalRuntimeProvider);
    // Diagnostics are collected only once the legal runtime reports acceptance. A missing runtime
    // counts as not accepted.
    if (!runtime || !runtime->isAccepted()) {
        showToast(QStringLiteral("暂时无法读取诊断信息，请稍后重试"));
        return;
    }
    spawn(LoginPageFlows::openFeedback(this), kTag);
}

void LoginPage::cancelPendingProviderAuthorization()
{
    // Once the credential is being exchanged, the attempt runs to its end and clears itself in
    // LoginPageFlows::providerLogin.
    if (m_phase == ProviderPhase::Exchanging)
        return;
    // The token is set from the start of an attempt, the handle only once authorization has begun,
    // so this also catches one that is still preparing.
    if (m_attemptToken || m_pendingAuthorization)
        resetAttempt();
}

void LoginPage::resetAttempt()
{
    // Cancelled before the handle is dropped, since afterwards there would be nothing left to
    // cancel through.
    if (m_pendingAuthorization)
        m_pendingAuthorization->cancel();
    m_pendingAuthorization.reset();
    m_attemptToken.reset();
    m_activeProvider.reset();
    m_phase.reset();
    m_returnedToApp = false;
    m_authorisingToast = false;
    // With no active provider, a button that was kept only for this attempt leaves the row. The
    // refresh that follows takes down the toast and enables the remaining buttons.
    refreshProviders();
    refreshControls();
}

void LoginPage::setAuthorisingToast(bool shown)
{
    // Through the window's presenter, so it is the one toast on screen and a
    // system notice drops it.
    OrvatToastPresenter *presenter = OrvatToastPresenter::of(this);
    if (!shown) {
        if (m_authorisingToastWidget) {
            // Disconnected first, because the destroyed handler would clear m_authorisingToast,
            // and a toast hidden only because the page is covered could not come back.
            disconnect(m_authorisingToastWidget, &QObject::destroyed, this, nullptr);
            if (presenter)
                presenter->dismiss(m_authorisingToastWidget);
            m_authorisingToastWidget = nullptr;
        }
        return;
    }
    // refreshControls calls this often, so a toast that is already up is left as it is and its
    // time is not restarted.
    if (m_authorisingToastWidget || !presenter)
        return;
    m_authorisingToastWidget = presenter->show(QStringLiteral("正在授权…"), OrvatToastType::Loading,
                                               std::chrono::seconds(120));
    if (!m_authorisingToastWidget)
        return;
    // Gone by itself (its time ran out, another toast replaced it): this
    // attempt no longer asks for it.
    const auto token = m_attemptToken;
    connect(m_authorisingToastWidget, &QObject::destroyed, this, [this, token] {
        // The token was copied when the toast appeared, so a toast from an old attempt that
        // disappears late does not clear the flag of a newer one.
        if (m_attemptToken == token)
            m_authorisingToast = false;
    });
}

void LoginPage::onLifecycle(int state)
{
    if (AppLifecycleState(state) != AppLifecycleState::Resumed)
        return;
    if (m_attemptToken) {
        m_authorisingToast = false;
        // The attempt itself stays alive: its credential can still arrive, while the page accepts
        // input and the provider's button is enabled for another try.
        if (m_phase == ProviderPhase::Authorizing)
            m_returnedToApp = true;
        refreshControls();
    }
    // What the device offers may have changed while the app was away. Invalidating discards the
    // old answer, and rebuild watches this provider.
    if (m_container->read(thirdPartyAuthCapabilitiesProvider).supports(QStringLiteral("apple")))
        m_container->invalidate(thirdPartyLoginAvailabilityProvider);
}

void LoginPage::scheduleLogoutNotice(const std::optional<SessionTerminationResult> &lastResult)
{
    // rebuild can run several times before the timer fires; the flag keeps that to one notice.
    if (!lastResult || m_logoutNoticeScheduled)
        return;
    m_logoutNoticeScheduled = true;
    QPointer<LoginPage> self(this);
    // Deferred to the event loop because this is called from rebuild, and consuming the result
    // there would change a state that rebuild is just watching.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        auto &coordinator =
            self->m_container->read(sessionTerminationCoordinatorProvider.notifier());
        const SessionTerminationState &state =
            self->m_container->read(sessionTerminationCoordinatorProvider);
        // Read afresh, since the result may have been consumed between scheduling and now. The
        // notice has to be taken before consumeLastResult.
        if (state.lastResult) {
            if (const auto notice = state.lastResult->noticeMessage())
                self->showToast(*notice);
        }
        coordinator.consumeLastResult();
        // Released after the consumption, so a rebuild set off by it does not schedule a second
        // notice, while a later termination can still be announced.
        self->m_logoutNoticeScheduled = false;
    });
}

} // namespace orvat
