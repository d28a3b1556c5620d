/*
 * Fetches the application's details with one "getAll" call on the package-info channel and decodes
 * the answered map into a PackageDetails. A failed call ends the task with the exception thrown by
 * PluginChannel::call().
 */
#include "package_info.h"

#include "channel_values.h"
#include "engine/platform_channels.h"

namespace orvat {

namespace {
PackageDetails decodeDetails(const QVariant &answer, const QString &channel)
{
    const ChannelValueReader reader(channel, QStringLiteral("getAll"));
    const QVariantMap map = reader.toMap(answer);
    const auto field = [&](const char *name) {
        return reader.toOptionalText(map.value(QLatin1String(name))).value_or(QString());
    };
    return {field("appName"), field("packageName"), field("version"), field("buildNumber")};
}

// Takes the channel by value, so the coroutine frame owns a copy and does not depend on the
// PackageInfo while the answer is pending.
QCoro::Task<PackageDetails> fetchDetails(PluginChannel channel)
{
    auto call = channel.call(QStringLiteral("getAll"));
    const QVariant answer = co_await call;
    co_return decodeDetails(answer, channel.name());
}
} // namespace

PackageInfo::PackageInfo(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kPackageInfo))
{}

QCoro::Task<PackageDetails> PackageInfo::getAll() const
{
    return fetchDetails(m_channel);
}

} // namespace orvat
