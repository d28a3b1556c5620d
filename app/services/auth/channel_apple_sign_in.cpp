/*
 * Asks the plug-in for an Apple credential and translates a missing plug-in, a platform error or
 * an unusable answer into an AppleSignInError; exceptions of other types pass through unchanged.
 * getCredential() hands a copy of the channel to a free coroutine, so a request under way does not
 * depend on the object that started it.
 */
#include "channel_apple_sign_in.h"

#include "engine/platform_channels.h"
#include "framework/plugins/platform_exception.h"

#include <QVariantMap>

namespace orvat {

namespace {
// A missing or null entry becomes nullopt instead of an empty string, so the caller can tell an
// absent value from an empty one.
std::optional<QString> textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QCoro::Task<AppleIdCredential> requestCredential(PluginChannel channel, QString nonce,
                                                 QString state)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("scopes"),
                     QStringList{QStringLiteral("email"), QStringLiteral("fullName")});
    arguments.insert(QStringLiteral("nonce"), nonce);
    arguments.insert(QStringLiteral("state"), state);
    QVariant answer;
    try {
        auto asking = channel.call(QStringLiteral("getCredential"), arguments);
        answer = co_await std::move(asking);
    } catch (const PluginUnavailableException &) {
        throw AppleSignInError(AppleSignInError::Kind::NotSupported);
    } catch (const PlatformException &e) {
        if (e.code() == QLatin1String(channels::kErrorCancelled))
            throw AppleSignInError(AppleSignInError::Kind::Canceled);
        throw AppleSignInError(AppleSignInError::Kind::Authorization);
    }
    // Only the type of the answer is checked here. A map with neither key still yields a
    // credential, with both fields nullopt, so the caller has to check the one it needs.
    if (answer.typeId() != QMetaType::QVariantMap)
        throw AppleSignInError(AppleSignInError::Kind::Credentials);
    const QVariantMap map = answer.toMap();
    co_return AppleIdCredential{textOf(map, QStringLiteral("authorizationCode")),
                                textOf(map, QStringLiteral("identityToken"))};
}
} // namespace

ChannelAppleSignIn::ChannelAppleSignIn(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kSignInWithApple))
{}

QCoro::Task<AppleIdCredential> ChannelAppleSignIn::getCredential(QString nonce, QString state)
{
    return requestCredential(m_channel, std::move(nonce), std::move(state));
}

} // namespace orvat
