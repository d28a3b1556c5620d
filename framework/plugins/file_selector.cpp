/*
 * Drives the desktop's open, save and folder panels over one plug-in channel. Each public method
 * packs its request into a map, then hands it to a coroutine that awaits the answer and validates
 * it. Opening files yields a list; the other two panels share the single-path coroutine.
 */
#include "file_selector.h"

#include "channel_values.h"
#include "engine/platform_channels.h"

namespace orvat {

namespace {

// Each group becomes a map: label "Images" with {".png", "jpg"} is sent as that label and the
// extensions "png" and "jpg". No groups give an empty list.
QVariantList wireTypes(const QList<FileTypeGroup> &groups)
{
    QVariantList list;
    for (const FileTypeGroup &group : groups) {
        list.append(QVariantMap{{QStringLiteral("label"), group.label},
                                {QStringLiteral("extensions"), extensionList(group.extensions)}});
    }
    return list;
}

// Parameters are values because the request and the FileSelector may be gone before the user
// answers.
QCoro::Task<QStringList> choosePaths(PluginChannel channel, QVariantMap arguments)
{
    auto call = channel.call(QStringLiteral("openFiles"), arguments);
    const QVariant answer = co_await call;
    // Null turns into an empty list, while a list holding anything but texts throws.
    co_return ChannelValueReader(channel.name(), QStringLiteral("openFiles"))
        .toOptionalTextList(answer)
        .value_or(QStringList());
}

QCoro::Task<std::optional<QString>> choosePath(PluginChannel channel, QString method,
                                               QVariantMap arguments)
{
    auto call = channel.call(method, arguments);
    const QVariant answer = co_await call;
    // The method name is used again after the wait, to name the call in a PlatformException, so
    // the frame keeps its own copy.
    co_return ChannelValueReader(channel.name(), method).toOptionalText(answer);
}

} // namespace

FileSelector::FileSelector(BinaryMessenger *messenger)
    : m_channel(messenger, QString::fromLatin1(channels::kFileSelector))
{}

QCoro::Task<QStringList> FileSelector::openFiles(const OpenFilesRequest &request) const
{
    return choosePaths(m_channel,
                       {{QStringLiteral("acceptedTypes"), wireTypes(request.acceptedTypes)},
                        {QStringLiteral("initialDirectory"), request.initialDirectory},
                        {QStringLiteral("confirmButtonText"), request.confirmButtonText},
                        {QStringLiteral("multiple"), request.multiple}});
}

QCoro::Task<std::optional<QString>> FileSelector::getSavePath(const SavePathRequest &request) const
{
    return choosePath(m_channel, QStringLiteral("getSavePath"),
                      {{QStringLiteral("suggestedName"), request.suggestedName},
                       {QStringLiteral("initialDirectory"), request.initialDirectory},
                       {QStringLiteral("acceptedTypes"), wireTypes(request.acceptedTypes)}});
}

QCoro::Task<std::optional<QString>>
FileSelector::getDirectoryPath(const QString &initialDirectory) const
{
    return choosePath(m_channel, QStringLiteral("getDirectoryPath"),
                      {{QStringLiteral("initialDirectory"), initialDirectory}});
}

} // namespace orvat
