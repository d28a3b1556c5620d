/*
 * Signs the user out during onboarding once a dialog has been confirmed. A click runs logout(),
 * which starts the coroutine in OnboardingLogoutFlow; that waits for the answer and then for the
 * session coordinator. The flow never touches the label or the enabled state: refresh() derives
 * both from the coordinator's state, so a sign-out started elsewhere shows here too.
 */
#include "onboarding_logout_button.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/session/session_termination_coordinator.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"

namespace orvat {

struct OnboardingLogoutFlow
{
    // Takes a QPointer and not a plain pointer, as the button can be destroyed while the coroutine
    // waits for the dialog.
    static QCoro::Task<> run(QPointer<OnboardingLogoutButton> button)
    {
        auto *dialog = new OrvatAlertDialog(
            QStringLiteral("退出当前账号？"),
            QStringLiteral(
                "头像选择将保留在本机，重新登录同一账号可继续使用；未提交的兴趣选择会清除。"));
        dialog->setObjectName(QStringLiteral("onboarding-logout-dialog"));
        dialog->addAction(QStringLiteral("继续填写"), false);
        dialog->addAction(QStringLiteral("确认退出"), true);
        const QWidget *context = button.data();
        const std::any answer = co_await showOrvatDialog(context, dialog);
        const bool *confirmed = std::any_cast<bool>(&answer);
        // any_cast on a pointer gives null when the answer holds no bool, so an empty answer
        // counts as staying. The button is tested before the code below dereferences it.
        if (!button || !confirmed || !*confirmed)
            co_return;
        auto &coordinator =
            button->m_container->read(sessionTerminationCoordinatorProvider.notifier());
        // Copied before the wait, so the catch block does not need the button, which may be gone
        // by then.
        const Logger logger = button->m_container->read(loggerProvider);
        // Signed out, the router's redirect takes the window to the sign-in page.
        try {
            co_await coordinator.terminate();
        } catch (...) {
            logger.log(QStringLiteral("orvat.onboarding"),
                       QStringLiteral("logout_failed error=") +
                           exceptionLogText(std::current_exception()));
        }
    }
};

OnboardingLogoutButton::OnboardingLogoutButton(ProviderContainer &container, QWidget *parent)
    : QPushButton(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("onboarding-logout"));
    OrvatTheme::applyButtonVariant(this, OrvatButtonVariant::Text);
    setStyleSheet(QStringLiteral("QPushButton { color: #6C726E; font-size: 14px; }"));
    m_watcher.useContainer(container);
    connect(this, &QPushButton::clicked, this, &OnboardingLogoutButton::logout);
    // The label is set in refresh() alone, so this first update needs the container already in
    // place.
    m_watcher.updateNow();
}

void OnboardingLogoutButton::refresh()
{
    const bool running = m_watcher.watch(sessionTerminationCoordinatorProvider).inProgress;
    setText(running ? QStringLiteral("退出中…") : QStringLiteral("退出账号"));
    setAccessibleName(text());
    setEnabled(!running);
}

void OnboardingLogoutButton::logout()
{
    spawn(OnboardingLogoutFlow::run(this), QStringLiteral("orvat.onboarding"));
}

} // namespace orvat
