/*
 * Calls the push plug-in over its channel and checks the type of the answers it uses. The public
 * methods pass a copy of the channel into free coroutines, so a pending call does not depend on
 * the wrapper object. An answer of the wrong type becomes a PlatformException, and failures of the
 * channel call itself reach the caller unchanged.
 */
#include "tencent_cloud_chat_push.h"

#include "engine/platform_channels.h"
#include "framework/plugins/platform_exception.h"

namespace orvat {

namespace {

PlatformException invalidResult(const QString &method)
{
    return PlatformException(QString::fromLatin1(kInvalidResultCode),
                             method + QStringLiteral(" answered an unexpected value"));
}

QCoro::Task<> unregistered(PluginChannel channel)
{
    auto call = channel.call(QStringLiteral("unregisterPush"));
    co_await std::move(call);
}

QCoro::Task<std::optional<QString>> registrationOf(PluginChannel channel)
{
    const QString method = QStringLiteral("getRegistrationId");
    auto call = channel.call(method);
    const QVariant answer = co_await std::move(call);
    // Must come before the type check: an empty answer is not a QString, and would otherwise be
    // reported as an unexpected value instead of as no id.
    if (answer.isNull() || !answer.isValid())
        co_return std::nullopt;
    if (answer.typeId() != QMetaType::QString)
        throw invalidResult(method);
    co_return answer.toString();
}

QCoro::Task<bool> permissionFrom(PluginChannel channel)
{
    const QString method = QStringLiteral("requestPermission");
    auto call = channel.call(method);
    const QVariant answer = co_await std::move(call);
    // No conversion is tried: toBool would accept the number 1, but here it is an error, and so is
    // an empty answer.
    if (answer.typeId() != QMetaType::Bool)
        throw invalidResult(method);
    co_return answer.toBool();
}

} // namespace

TencentCloudChatPush::TencentCloudChatPush(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kTimPush))
{}

QCoro::Task<> TencentCloudChatPush::unregisterPush() const
{
    return unregistered(m_channel);
}

QCoro::Task<std::optional<QString>> TencentCloudChatPush::registrationId() const
{
    return registrationOf(m_channel);
}

QCoro::Task<bool> TencentCloudChatPush::requestPermission() const
{
    return permissionFrom(m_channel);
}

} // namespace orvat
