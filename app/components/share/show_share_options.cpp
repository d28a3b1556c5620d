/*
 * Carries one share from the button press to its end through nested coroutines. runGuarded keeps
 * exceptions from the caller, run shows the sheet and turns failures into a toast, and act creates
 * the link and passes it to the chosen channel. They share a ShareFlow that remembers the widget,
 * the container and the session identity from before the sheet opened. Its current() is asked
 * again after waits, because the widget or the session may have changed meanwhile.
 */
#include "show_share_options.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/config/service_origins.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "framework/state/provider_container.h"
#include "share_choice_sheet.h"
#include "share_page_openers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace orvat {

namespace {

const QString kPreparationFailed = QStringLiteral("分享准备失败，请稍后重试");

// Lives in the coroutine frame of run, which awaits act, so the raw pointer act receives stays
// valid across its suspensions. The container is held by reference and must outlive the flow.
class ShareFlow
{
public:
    ShareFlow(QWidget *context, ProviderContainer &container)
        : m_context(context)
        , m_container(container)
        , m_identity(container.read(sessionIdentityProvider))
    {}

    // The context is still there and the session is the one the flow began in.
    bool current() const
    {
        // The QPointer turns null when the widget is destroyed, and the container is then not read
        // at all.
        return m_context && m_container.read(sessionIdentityProvider) == m_identity;
    }

    QPointer<QWidget> m_context;
    ProviderContainer &m_container;
    SessionIdentity m_identity;
};

// The opener and the link are taken by value so the coroutine frame owns them while the page is
// open. An empty opener completes at once, where calling it would throw std::bad_function_call.
QCoro::Task<> openPage(SharePageOpener opener, QWidget *context, ShareLink link)
{
    if (opener)
        co_await opener(context, std::move(link));
}

QCoro::Task<> act(ShareFlow *flow, ShareChoice choice, ShareTarget target)
{
    // Read again because the sheet may have stood open for a while. Without WeChat the link choice
    // ends here, before any link is created, and this message reaches the toast.
    const ShareCapabilities capabilities = flow->m_container.read(shareCapabilitiesProvider);
    if (choice == ShareChoice::link && !capabilities.wechat)
        throw ShareSystemException(QStringLiteral("微信暂不可用，请确认已安装后重试"));

    const std::shared_ptr<ShareService> service = flow->m_container.read(shareServiceProvider);
    const ShareLink link = co_await service->createLink(std::move(target));
    if (!flow->current())
        co_return;
    // Checked before the switch, so no channel receives a link from elsewhere. The exception text
    // is not displayed: run's catch-all replaces it with the general failure message.
    if (!link.isOnShareOrigin(ServiceOrigins::apiOrigin()))
        throw std::runtime_error("share link outside the service's origins");

    switch (choice) {
    case ShareChoice::chat:
        co_await openPage(flow->m_container.read(sharePageOpenersProvider).inAppChat,
                          flow->m_context, link);
        break;
    case ShareChoice::poster:
        co_await openPage(flow->m_container.read(sharePageOpenersProvider).poster, flow->m_context,
                          link);
        break;
    case ShareChoice::copy:
        QGuiApplication::clipboard()->setText(link.shareUrl);
        if (flow->current()) {
            service->recordIntent(link, QString::fromLatin1(ShareEvents::copyLink),
                                  QString::fromLatin1(ShareEvents::linkMode));
            OrvatToast::show(flow->m_context, QStringLiteral("链接已复制"),
                             OrvatToastType::Success);
        }
        break;
    case ShareChoice::link:
        co_await service->shareLink(link);
        break;
    }
}

QCoro::Task<> run(QPointer<QWidget> context, ProviderContainer *container, ShareTarget target)
{
    const ShareCapabilities capabilities = container->read(shareCapabilitiesProvider);
    if (!context || !capabilities.anyShareChannel())
        co_return;
    ShareFlow flow(context, *container);
    const std::optional<ShareChoice> choice =
        co_await showShareChoiceSheet(context, target.type, capabilities);
    if (!choice || !flow.current())
        co_return;

    std::optional<QString> failure;
    try {
        // The target is moved only now, since the sheet above still needed its type.
        co_await act(&flow, *choice, std::move(target));
    } catch (const ShareSystemException &e) {
        failure = e.message();
    } catch (...) {
        failure = kPreparationFailed;
    }
    // The handlers only pick the text; act may have suspended before it threw, so the flow is
    // checked once more before a toast is attached to the widget.
    if (failure && flow.current())
        OrvatToast::show(flow.m_context, *failure, OrvatToastType::Error);
}

QCoro::Task<> runGuarded(QPointer<QWidget> context, ProviderContainer *container,
                         ShareTarget target)
{
    try {
        co_await run(std::move(context), container, std::move(target));
    } catch (...) {
        // Nothing a share button starts may end the caller.
    }
}

} // namespace

QCoro::Task<> showShareOptions(QWidget *context, ProviderContainer &container, ShareTarget target)
{
    // Not a coroutine itself: the raw pointer becomes a QPointer before anything can suspend.
    return runGuarded(QPointer<QWidget>(context), &container, std::move(target));
}

} // namespace orvat
