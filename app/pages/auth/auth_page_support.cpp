#include "auth_page_support.h"

#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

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
    co_await push(page, std::move(location), std::move(extra));
}

} // namespace

bool isRouteCurrent(const QWidget *page)
{
    if (!page)
        return false;
    const NavigatorStack *navigator = NavigatorStack::of(page);
    if (!navigator)
        return true;
    const QWidget *top = navigator->topPage();
    return top && (top == page || top->isAncestorOf(page));
}

QCoro::Task<std::any> push(QPointer<QWidget> page, QString location, std::any extra)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return std::any();
    co_return co_await router->push(location, std::move(extra));
}

void open(QWidget *page, const QString &location, std::any extra)
{
    spawn(pushDetached(page, location, std::move(extra)), QStringLiteral("orvat.auth"));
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

Logger loggerOf(ProviderContainer &container)
{
    return container.read(loggerProvider);
}

} // namespace orvat::AuthPage
