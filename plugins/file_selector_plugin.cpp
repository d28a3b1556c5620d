/*
 * Turns openFiles, getSavePath and getDirectoryPath calls into a FileChoiceRequest for one
 * FileChooser and sends back what was chosen. handle() tells the three methods apart, refuses a
 * second dialog, reads the arguments they share, then sets what differs. The reply is copied into
 * the callback so that it can be answered after handle() has returned. Malformed type groups are
 * refused before a dialog opens.
 */
#include "file_selector_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "file_chooser.h"
#include "method_arguments.h"

namespace orvat {

namespace {
// {"label", "extensions"} groups as dialog filters; nothing when malformed.
std::optional<QList<FileTypeFilter>> typeFilters(const QVariant &acceptedTypes)
{
    // An absent or null argument means no filters and is accepted; std::nullopt is kept for a
    // wrong shape.
    QList<FileTypeFilter> filters;
    if (!acceptedTypes.isValid() || acceptedTypes.isNull())
        return filters;
    if (acceptedTypes.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    // One malformed group refuses the whole list, whatever came before it.
    for (const QVariant &group : acceptedTypes.toList()) {
        if (group.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const MethodArguments type(group);
        const auto extensions = type.textList(QStringLiteral("extensions"));
        if (!extensions)
            return std::nullopt;
        // A well-formed group that yields no filter is left out without an error.
        if (const auto filter =
                makeFileTypeFilter(type.textOr(QStringLiteral("label")), *extensions))
            filters.append(*filter);
    }
    return filters;
}
} // namespace

void FileSelectorPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new FileSelectorPlugin(registrar->messenger(), registrar->window()));
}

FileSelectorPlugin::FileSelectorPlugin(BinaryMessenger *messenger, QWidget *window,
                                       SessionBus::Connector connector, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kFileSelector),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_chooser(new FileChooser(window, std::move(connector), this))
{}

void FileSelectorPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    const bool open = call.method == QLatin1String("openFiles");
    const bool save = call.method == QLatin1String("getSavePath");
    const bool directory = call.method == QLatin1String("getDirectoryPath");
    if (!open && !save && !directory) {
        reply.notImplemented();
        return;
    }
    // choose() must not be called while a dialog is open, so a second call is answered with a
    // failure.
    if (m_chooser->isBusy()) {
        answerFailure(reply, QStringLiteral("A file dialog is already open"));
        return;
    }

    const MethodArguments args(call.arguments);
    FileChoiceRequest request;
    request.directory = args.textOr(QStringLiteral("initialDirectory"));
    // A folder choice has no file types, so acceptedTypes is not even read for getDirectoryPath.
    if (!directory) {
        const auto filters = typeFilters(args.value(QStringLiteral("acceptedTypes")));
        if (!filters) {
            answerBadArguments(reply, QStringLiteral("acceptedTypes must be a list of "
                                                     "{label, extensions}"));
            return;
        }
        request.filters = *filters;
    }

    if (open) {
        // Without a usable flag a single file is asked for.
        request.kind = args.flag(QStringLiteral("multiple")).value_or(false)
                           ? FileChoiceRequest::Kind::OpenFiles
                           : FileChoiceRequest::Kind::OpenFile;
        request.acceptLabel = args.textOr(QStringLiteral("confirmButtonText"));
        m_chooser->choose(request, [reply](std::optional<QStringList> paths) {
            // Nothing chosen is answered with an empty list here, while the other two methods
            // answer null.
            reply.success(toWireList(paths.value_or(QStringList{})));
        });
        return;
    }
    if (save) {
        request.kind = FileChoiceRequest::Kind::SaveFile;
        request.suggestedName = args.textOr(QStringLiteral("suggestedName"));
    } else {
        request.kind = FileChoiceRequest::Kind::Directory;
    }
    m_chooser->choose(request, [reply](std::optional<QStringList> paths) {
        reply.success(paths ? QVariant(paths->constFirst()) : QVariant());
    });
}

} // namespace orvat
