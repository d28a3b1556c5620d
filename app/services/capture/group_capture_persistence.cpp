/*
 * Carries one text slot over a plug-in channel with the calls readQueue, writeQueue and
 * clearQueue. Each public method builds a channel from the stored messenger and passes it by value
 * to a free coroutine, so a pending call uses no member of the object that started it. A read or a
 * clear absorbs the missing plug-in case, while other failures reach whoever awaits the task.
 */
#include "group_capture_persistence.h"

#include "app/core/platform/platform_providers.h"
#include "engine/platform_channels.h"
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/plugin_channel.h"

#include <QVariantMap>

namespace orvat {

namespace {

PluginChannel controlChannel(BinaryMessenger *messenger)
{
    return PluginChannel(messenger, QString::fromLatin1(channels::kScreenCaptureControl));
}

bool isMissingPlugin(const PluginUnavailableException &e)
{
    return e.reason() == PluginUnavailableException::Reason::MissingPlugin;
}

QCoro::Task<std::optional<QString>> readFrom(PluginChannel channel)
{
    QVariant answer;
    try {
        auto reading = channel.call(QStringLiteral("readQueue"));
        answer = co_await std::move(reading);
    } catch (const PluginUnavailableException &e) {
        if (!isMissingPlugin(e))
            throw;
        answer = QVariant();
    }
    // A null reply and the missing plug-in case above both end here as an empty slot.
    if (answer.isNull() || !answer.isValid())
        co_return std::nullopt;
    // QVariant::toString would turn a number such as 5 into "5", so the type is checked first and
    // the caller gets an error instead of made-up queue text.
    if (answer.typeId() != QMetaType::QString)
        throw PlatformException(QString::fromLatin1(kInvalidResultCode),
                                QStringLiteral("readQueue answered something other than text"));
    co_return answer.toString();
}

// Has no handler, so even a missing plug-in reaches the awaiting caller.
QCoro::Task<> writeTo(PluginChannel channel, QString value)
{
    auto writing =
        channel.call(QStringLiteral("writeQueue"), QVariantMap{{QStringLiteral("value"), value}});
    co_await std::move(writing);
}

QCoro::Task<> clearOn(PluginChannel channel)
{
    try {
        auto clearing = channel.call(QStringLiteral("clearQueue"));
        co_await std::move(clearing);
    } catch (const PluginUnavailableException &e) {
        if (!isMissingPlugin(e))
            throw;
    }
}

} // namespace

NativeGroupCapturePersistence::NativeGroupCapturePersistence(BinaryMessenger *messenger)
    : m_messenger(messenger)
{}

QCoro::Task<std::optional<QString>> NativeGroupCapturePersistence::readQueue()
{
    return readFrom(controlChannel(m_messenger));
}

QCoro::Task<> NativeGroupCapturePersistence::writeQueue(QString value)
{
    return writeTo(controlChannel(m_messenger), std::move(value));
}

QCoro::Task<> NativeGroupCapturePersistence::clearQueue()
{
    return clearOn(controlChannel(m_messenger));
}

std::shared_ptr<GroupCapturePersistence> makeGroupCapturePersistence(Ref &ref)
{
    return std::make_shared<NativeGroupCapturePersistence>(ref.watch(engineMessengerProvider));
}

} // namespace orvat
