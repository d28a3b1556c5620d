/*
 * Sends each SDK request as a named plug-in call and reads the answer as a flag. The three
 * requests share one coroutine that holds its own copy of the channel, and an exception from the
 * call reaches whoever awaits the task. Listeners are merely stored by id.
 */
#include "channel_outside_sign_in_sdk.h"

#include <QVariantMap>

namespace orvat {

namespace {
QCoro::Task<bool> callForFlag(PluginChannel channel, QString method, QVariantMap arguments)
{
    auto calling = channel.call(method, arguments);
    const QVariant answer = co_await std::move(calling);
    // An answer without a value converts to false, so it counts as a refusal.
    co_return answer.toBool();
}
} // namespace

ChannelOutsideSignInSdk::ChannelOutsideSignInSdk(BinaryMessenger *messenger, QString channel)
    : m_channel(messenger, std::move(channel))
{}

QCoro::Task<bool> ChannelOutsideSignInSdk::registerApp(QString identifier)
{
    return callForFlag(m_channel, QStringLiteral("registerApp"),
                       {{QStringLiteral("identifier"), identifier}});
}

QCoro::Task<bool> ChannelOutsideSignInSdk::isInstalled()
{
    return callForFlag(m_channel, QStringLiteral("isInstalled"), {});
}

QCoro::Task<bool> ChannelOutsideSignInSdk::requestAuthorization(QString scope, QString state)
{
    return callForFlag(m_channel, QStringLiteral("authorize"),
                       {{QStringLiteral("scope"), scope}, {QStringLiteral("state"), state}});
}

int ChannelOutsideSignInSdk::addListener(Listener listener)
{
    // Ids are not reused: after 1 and 2 were given out, removing 1 still makes the next one 3.
    const int id = m_nextListener++;
    m_listeners.insert(id, std::move(listener));
    return id;
}

void ChannelOutsideSignInSdk::removeListener(int id)
{
    m_listeners.remove(id);
}

} // namespace orvat
