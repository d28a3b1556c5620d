/*
 * Turns share links that reach the app from outside into a push of the share page. Links come in
 * through the event subscription or as the answer to the start-up question, and both ways end in
 * receive(), which keeps just the token. openWhenReady() then pushes the page, or leaves the token
 * in m_waiting until the router moves or routerChanged() is called. The object has to be owned by
 * a shared_ptr before start(), because its callbacks hold weak references taken from it.
 */
#include "app_link_receiver.h"

#include "app/constants/routes/app_routes.h"
#include "app/models/chat/chat_share_reference.h"
#include "app/utils/chat_message_links.h"
#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"
#include "framework/async/spawn.h"
#include "framework/plugins/plugin_channel.h"
#include "framework/routing/router.h"

#include <QPointer>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.app_links");

// Both parameters are taken by value, so the location lives in the coroutine frame for as long as
// the push is awaited.
QCoro::Task<> pushed(QPointer<Router> router, QString location)
{
    if (!router)
        co_return;
    auto pushing = router->push(location);
    co_await std::move(pushing);
}

} // namespace

std::optional<QString> shareTokenOfAppLink(const QString &link, const QString &apiOrigin)
{
    const std::optional<QUrl> uri = chatWebUri(link);
    if (!uri)
        return std::nullopt;
    // Presents the link as a message that consists of nothing else, so that the parsing for chat
    // messages can be reused: a link of 60 characters gets the numbers 0 and 60.
    const ChatMessageLink parsed{0, int(link.size()), link, *uri};
    const auto share = ChatShareReference::fromLink(parsed, apiOrigin);
    return share ? std::optional<QString>(share->token) : std::nullopt;
}

AppLinkReceiver::AppLinkReceiver(RouterSource router, QString apiOrigin, Logger logger)
    : m_router(std::move(router))
    , m_apiOrigin(std::move(apiOrigin))
    , m_logger(std::move(logger))
{}

AppLinkReceiver::~AppLinkReceiver() = default;

void AppLinkReceiver::start(BinaryMessenger *messenger)
{
    if (!messenger || m_disposed)
        return;
    // Weak, so neither the subscription nor the pending question keeps the receiver alive.
    std::weak_ptr<AppLinkReceiver> weak = weak_from_this();
    m_events = messenger->listen(QString::fromLatin1(channels::kAppLinkEvents), {},
                                 EventCallbacks{[weak](const QVariant &event) {
                                                    if (const auto self = weak.lock())
                                                        self->receive(event.toString());
                                                },
                                                {},
                                                {}});
    spawn(askInitialLink(weak, messenger), kTag);
}

QCoro::Task<> AppLinkReceiver::askInitialLink(std::weak_ptr<AppLinkReceiver> self,
                                              BinaryMessenger *messenger)
{
    QVariant link;
    try {
        const PluginChannel channel(messenger, QString::fromLatin1(channels::kAppLinks));
        auto asking = channel.call(QStringLiteral("initialLink"));
        link = co_await std::move(asking);
    } catch (const std::exception &) {
        // No plug-in (a host without one): the app was started without a link.
        co_return;
    }
    // The receiver may be gone by the time the answer comes, so it is locked only after the await.
    // An answer that is not a string is dropped.
    const auto receiver = self.lock();
    if (receiver && link.typeId() == QMetaType::QString)
        receiver->receive(link.toString());
}

void AppLinkReceiver::receive(const QString &link)
{
    if (m_disposed)
        return;
    const std::optional<QString> token = shareTokenOfAppLink(link, m_apiOrigin);
    if (!token) {
        m_logger.log(kTag, QStringLiteral("link_ignored"));
        return;
    }
    m_waiting = *token;
    openWhenReady();
}

void AppLinkReceiver::routerChanged()
{
    openWhenReady();
}

void AppLinkReceiver::dispose()
{
    // Stays set for good: a start-up answer still under way then ends in receive() without effect,
    // and a later start() returns at once.
    m_disposed = true;
    m_waiting.reset();
    m_events = {};
    m_watch.reset();
}

void AppLinkReceiver::openWhenReady()
{
    // Drops the previous watch first, since it may belong to a router that has been replaced.
    m_watch.reset();
    if (m_disposed || !m_waiting)
        return;
    Router *router = m_router ? m_router() : nullptr;
    if (!router)
        return; // routerChanged() comes once there is one
    // Every location change runs the whole check again, so the watch is renewed until the router
    // has a location and is idle.
    if (router->location().isEmpty() || router->isNavigating()) {
        m_watch = std::make_unique<QObject>();
        std::weak_ptr<AppLinkReceiver> weak = weak_from_this();
        QObject::connect(router, &Router::locationChanged, m_watch.get(), [weak] {
            if (const auto self = weak.lock())
                self->openWhenReady();
        });
        return;
    }
    // The token is taken out before the push starts, so a routerChanged() in the meantime finds
    // nothing waiting and one link opens one page.
    const QString location = AppRoutes::shareDeepLinkPath(*std::exchange(m_waiting, std::nullopt));
    spawn(pushed(QPointer<Router>(router), location), kTag);
}

} // namespace orvat
