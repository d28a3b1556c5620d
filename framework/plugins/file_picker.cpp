/*
 * Opens the system's file dialogs through a plug-in channel. The public methods are plain
 * functions that build the argument map from the request and start a coroutine, which awaits the
 * answer and checks its shape.
 */
#include "file_picker.h"

#include "channel_values.h"
#include "engine/platform_channels.h"

namespace orvat {

namespace {

// Channel and arguments are taken by value so that the coroutine frame owns them; references could
// dangle while the dialog is open.
QCoro::Task<QStringList> pick(PluginChannel channel, QVariantMap arguments)
{
    auto call = channel.call(QStringLiteral("pickFiles"), arguments);
    const QVariant answer = co_await call;
    // A null answer becomes an empty list; an answer of another shape throws PlatformException out
    // of the task.
    co_return ChannelValueReader(channel.name(), QStringLiteral("pickFiles"))
        .toOptionalTextList(answer)
        .value_or(QStringList());
}

QCoro::Task<std::optional<QString>> save(PluginChannel channel, QVariantMap arguments)
{
    auto call = channel.call(QStringLiteral("saveFile"), arguments);
    const QVariant answer = co_await call;
    // Here a null answer stays distinct from an empty text.
    co_return ChannelValueReader(channel.name(), QStringLiteral("saveFile")).toOptionalText(answer);
}

} // namespace

FilePicker::FilePicker(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kFilePicker))
{}

QCoro::Task<QStringList> FilePicker::pickFiles(const PickFilesRequest &request) const
{
    return pick(m_channel, {{QStringLiteral("dialogTitle"), request.dialogTitle},
                            {QStringLiteral("allowMultiple"), request.allowMultiple},
                            {QStringLiteral("extensions"), extensionList(request.extensions)}});
}

QCoro::Task<std::optional<QString>> FilePicker::saveFile(const SaveFileRequest &request) const
{
    return save(m_channel, {{QStringLiteral("dialogTitle"), request.dialogTitle},
                            {QStringLiteral("fileName"), request.fileName},
                            {QStringLiteral("extensions"), extensionList(request.extensions)}});
}

} // namespace orvat
