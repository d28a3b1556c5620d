/*
 * Decides whether a link may leave the app and passes it to the desktop. handle() checks the
 * method and its arguments, then openableUrl() gives the URL or nothing. Both methods share that
 * path, so "canLaunch" and "launch" cannot disagree about which links are allowed.
 */
#include "url_launcher_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "framework/net/outside_link.h"
#include "method_arguments.h"

#include <QDesktopServices>

namespace orvat {

void UrlLauncherPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new UrlLauncherPlugin(registrar->messenger()));
}

UrlLauncherPlugin::UrlLauncherPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kUrlLauncher),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
{}

std::optional<QUrl> UrlLauncherPlugin::openableUrl(const QString &text,
                                                   const QStringList &otherSchemes)
{
    if (auto web = outsideWebLink(text))
        return web;
    // StrictMode makes malformed text invalid where the tolerant mode would repair it. A relative
    // URL has no scheme to judge, so it is refused too.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const bool named = otherSchemes.contains(scheme, Qt::CaseInsensitive);
    if (named && (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))) {
        if (url.path().isEmpty() || !url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

void UrlLauncherPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    const bool launch = call.method == QLatin1String("launch");
    if (!launch && call.method != QLatin1String("canLaunch")) {
        reply.notImplemented();
        return;
    }
    const MethodArguments arguments(call.arguments);
    const auto text = arguments.text(QStringLiteral("url"));
    if (!text) {
        answerBadArguments(reply, QStringLiteral("url must be text"));
        return;
    }
    const auto schemes = arguments.textList(QStringLiteral("schemes"));
    if (!schemes) {
        answerBadArguments(reply, QStringLiteral("schemes must be a list of text"));
        return;
    }
    const auto url = openableUrl(*text, *schemes);
    // "canLaunch" ends here with the verdict; "launch" ends here only when the link is refused,
    // which answers false and not an error.
    if (!url || !launch) {
        reply.success(url.has_value());
        return;
    }
    reply.success(QDesktopServices::openUrl(*url));
}

} // namespace orvat
