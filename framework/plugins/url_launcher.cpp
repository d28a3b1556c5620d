/*
 * Asks the platform whether a link can be opened, or to open it. Both public methods share ask()
 * and differ only in the method name they send.
 */
#include "url_launcher.h"

#include "channel_values.h"
#include "engine/platform_channels.h"

namespace orvat {

namespace {
QVariantMap urlArguments(const QUrl &url, const QStringList &otherSchemes)
{
    // Sends the encoded form, so a space in the path travels as %20.
    QVariantMap arguments{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    // The "schemes" entry is left out when the caller names no extra scheme; otherwise it goes as
    // a plain list of values.
    if (!otherSchemes.isEmpty())
        arguments.insert(QStringLiteral("schemes"), QVariant(otherSchemes).toList());
    return arguments;
}

QCoro::Task<bool> ask(PluginChannel channel, QString method, QUrl url, QStringList otherSchemes)
{
    // Returns before the channel is touched, so for such a URL even a missing plug-in does not
    // throw.
    if (url.isEmpty() || !url.isValid())
        co_return false;
    auto call = channel.call(method, urlArguments(url, otherSchemes));
    const QVariant answer = co_await call;
    co_return ChannelValueReader(channel.name(), method).toBool(answer);
}
} // namespace

UrlLauncher::UrlLauncher(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kUrlLauncher))
{}

QCoro::Task<bool> UrlLauncher::canLaunch(const QUrl &url, QStringList otherSchemes) const
{
    return ask(m_channel, QStringLiteral("canLaunch"), url, std::move(otherSchemes));
}

QCoro::Task<bool> UrlLauncher::launch(const QUrl &url, QStringList otherSchemes) const
{
    return ask(m_channel, QStringLiteral("launch"), url, std::move(otherSchemes));
}

} // namespace orvat
