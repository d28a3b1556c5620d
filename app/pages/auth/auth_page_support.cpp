/*
 * Shared helpers that let the sign-in and onboarding pages navigate, show dialogs and report
 * failures from ordinary synchronous slots. Navigation that has to be awaited is wrapped in small
 * coroutines in the anonymous namespace and handed to spawn, so callers return at once. Those
 * coroutines hold the page or router weakly, because either can be destroyed while the work is
 * pending. The failure helpers share one technique, rethrowing an exception_ptr to find its type.
 */
#include "auth_page_support.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>

namespace orvat::AuthPage {

namespace {

QCoro::Task<> popRouter(QPointer<Router> router)
{
    if (router)
        co_await router->pop();
}

QCoro::Task<> pushDetached(QPointer<QWidget> page, QString location, std::any extra)
{
    auto pushing = GuardedNavigation::pushGuarded(page, std::move(location), std::move(extra));
    co_await std::move(pushing);
}

QCoro::Task<> showModal(QPointer<QWidget> page, GuardedNavigation::Action dialog)
{
    auto showing = GuardedNavigation::runGuardedModal(page, std::move(dialog));
    co_await std::move(showing);
}

} // namespace

bool isRouteCurrent(const QWidget *page)
{
    if (!page)
        return false;
    const NavigatorStack *navigator = NavigatorStack::of(page);
    if (!navigator)
        return true;
    // The page counts as current when it is the top page itself or a widget nested inside it.
    const QWidget *top = navigator->topPage();
    return top && (top == page || top->isAncestorOf(page));
}

void open(QWidget *page, const QString &location, std::any extra)
{
    spawn(pushDetached(page, location, std::move(extra)), QStringLiteral("orvat.auth"));
}

void openModal(QWidget *page, std::function<QCoro::Task<std::any>()> dialog)
{
    spawn(showModal(page, std::move(dialog)), QStringLiteral("orvat.auth"));
}

void go(QWidget *page, const QString &location)
{
    if (Router *router = page ? Router::of(page) : nullptr)
        router->go(location);
}

void pop(QWidget *page)
{
    if (Router *router = page ? Router::of(page) : nullptr)
        spawn(popRouter(router), QStringLiteral("orvat.auth"));
}

void chainTabOrder(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        // Null entries are skipped without breaking the chain: {a, null, b} still links a to b.
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

QString genericFailureText()
{
    return QStringLiteral("操作失败，请稍后重试");
}

bool isApiException(std::exception_ptr error)
{
    // The type inside an exception_ptr can only be tested by rethrowing it, so error must not be
    // null: rethrowing a null pointer is undefined behaviour.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString failureMessage(std::exception_ptr error, const QString &generic)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message();
    } catch (...) {
        return generic;
    }
}

void logFailure(const Logger &logger, const QString &action, std::exception_ptr error)
{
    logger.log(
        QStringLiteral("orvat.auth"),
        QStringLiteral("action_failed action=%1 error=%2").arg(action, exceptionLogText(error)));
}

void showFailure(QWidget *page, ProviderContainer &container, const QString &action,
                 std::exception_ptr error)
{
    // An ApiException reaches the user with its own message. Anything else shows only the generic
    // text, so the log line is what remains for diagnosis.
    if (!isApiException(error))
        logFailure(container.read(loggerProvider), action, error);
    OrvatToast::show(page, failureMessage(error, genericFailureText()));
}

} // namespace orvat::AuthPage
