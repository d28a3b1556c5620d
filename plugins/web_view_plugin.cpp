/*
 * Builds web views on request and ties each one to the module through two channels. The plug-in
 * registers a factory; for each view id it makes an HtmlView and a WebViewChannels child, which
 * loads the creation arguments at once. Later "loadHtml" calls go through the same load(), and the
 * event channel reports loads and clicked links.
 */
#include "web_view_plugin.h"

#include "channel_binding.h"
#include "engine/platform_channels.h"
#include "engine/platform_view_registry.h"
#include "engine/plugin_registrar.h"
#include "event_broadcaster.h"
#include "html_view.h"
#include "method_arguments.h"

#include <QPointer>
#include <QTimer>

namespace orvat {

namespace {

// One view's channels; lives as long as the view.
class WebViewChannels : public QObject
{
public:
    // For view 7 the method channel is the prefix followed by "7", and the event channel is that
    // same name with "/events" added.
    WebViewChannels(BinaryMessenger *messenger, HtmlView *view, int viewId)
        : QObject(view)
        , m_view(view)
        , m_methods(messenger,
                    QString::fromLatin1(channels::kWebViewPrefix) + QString::number(viewId),
                    [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
        , m_eventChannel(messenger,
                         QString::fromLatin1(channels::kWebViewPrefix) + QString::number(viewId) +
                             QStringLiteral("/events"),
                         m_events.streamHandler())
    {
        connect(view, &HtmlView::linkActivated, this, [this](const QUrl &url) {
            m_events.send(QVariantMap{{QStringLiteral("type"), QStringLiteral("linkActivated")},
                                      {QStringLiteral("url"), url.toString()}});
        });
    }

    void load(const QVariant &arguments)
    {
        const MethodArguments args(arguments);
        m_view->showHtml(args.textOr(QStringLiteral("html")),
                         QUrl(args.textOr(QStringLiteral("baseUrl"))));
        // The module listens right after asking for the view or the load, so
        // "loaded" goes out on a later turn.
        QTimer::singleShot(0, this, [this] {
            m_events.send(QVariantMap{{QStringLiteral("type"), QStringLiteral("loaded")}});
        });
    }

private:
    void handle(const MethodCall &call, const MethodReply &reply)
    {
        if (call.method != QLatin1String("loadHtml")) {
            reply.notImplemented();
            return;
        }
        // load() returns nothing and cannot report a bad argument, so the check has to come before
        // it.
        if (!MethodArguments(call.arguments).text(QStringLiteral("html"))) {
            answerBadArguments(reply, QStringLiteral("html must be text"));
            return;
        }
        load(call.arguments);
        // This reply is given before "loaded" is sent, because load() only queued that event.
        reply.success();
    }

    HtmlView *m_view;
    // Must stay declared before m_eventChannel, whose initialiser calls streamHandler() on it.
    EventBroadcaster m_events;
    ChannelBinding m_methods;
    ChannelBinding m_eventChannel;
};

} // namespace

WebViewPlugin::WebViewPlugin(PluginRegistrar *registrar)
    : m_registrar(registrar)
{
    registrar->addPlugin(this);
    if (auto views = registrar->platformViews()) {
        // The registry keeps the factory, which could be called after the plug-in is gone; the
        // QPointer is null by then and the factory answers no view.
        QPointer<WebViewPlugin> self(this);
        views->registerViewFactory(QString::fromLatin1(channels::kWebViewType),
                                   [self](int viewId, const QVariant &arguments) -> QWidget * {
                                       return self ? self->createView(viewId, arguments) : nullptr;
                                   });
    }
}

QWidget *WebViewPlugin::createView(int viewId, const QVariant &arguments)
{
    // Created without a parent, so whoever receives the view must take it over; the channels are
    // its child and are deleted with it.
    auto view = new HtmlView;
    view->setObjectName(QStringLiteral("web_view_") + QString::number(viewId));
    auto viewChannels = new WebViewChannels(m_registrar->messenger(), view, viewId);
    viewChannels->load(arguments);
    return view;
}

} // namespace orvat
