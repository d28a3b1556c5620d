#include "url_launcher.h"

#include "channel_values.h"
#include "engine/platform_channels.h"

namespace orvat {

namespace {
QVariantMap urlArgument(const QUrl &url)
{
    return {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
}

QCoro::Task<bool> ask(PluginChannel channel, QString method, QUrl url)
{
    if (url.isEmpty() || !url.isValid())
        co_return false;
    auto call = channel.call(method, urlArgument(url));
    const QVariant answer = co_await call;
    co_return ChannelValueReader(channel.name(), method).toBool(answer);
}
} // namespace

UrlLauncher::UrlLauncher(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kUrlLauncher))
{}

QCoro::Task<bool> UrlLauncher::canLaunch(const QUrl &url) const
{
    return ask(m_channel, QStringLiteral("canLaunch"), url);
}

QCoro::Task<bool> UrlLauncher::launch(const QUrl &url) const
{
    return ask(m_channel, QStringLiteral("launch"), url);
}

} // namespace orvat
