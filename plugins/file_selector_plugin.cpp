#include "file_selector_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "file_dialog.h"
#include "method_arguments.h"

namespace orvat {

namespace {
// {"label", "extensions"} groups as dialog filters; nothing when malformed.
std::optional<QStringList> nameFilters(const QVariant &acceptedTypes)
{
    QStringList filters;
    if (!acceptedTypes.isValid() || acceptedTypes.isNull())
        return filters;
    if (acceptedTypes.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    for (const QVariant &group : acceptedTypes.toList()) {
        if (group.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const MethodArguments type(group);
        const auto extensions = type.textList(QStringLiteral("extensions"));
        if (!extensions)
            return std::nullopt;
        const QString filter = fileNameFilter(type.textOr(QStringLiteral("label")), *extensions);
        if (!filter.isEmpty())
            filters.append(filter);
    }
    return filters;
}
} // namespace

void FileSelectorPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new FileSelectorPlugin(registrar->messenger(), registrar->window()));
}

FileSelectorPlugin::FileSelectorPlugin(BinaryMessenger *messenger, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kFileSelector),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_window(window)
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
    if (m_dialog) {
        answerFailure(reply, QStringLiteral("A file dialog is already open"));
        return;
    }

    const MethodArguments args(call.arguments);
    FileDialogOptions options;
    options.directory = args.textOr(QStringLiteral("initialDirectory"));
    if (!directory) {
        const auto filters = nameFilters(args.value(QStringLiteral("acceptedTypes")));
        if (!filters) {
            answerBadArguments(reply, QStringLiteral("acceptedTypes must be a list of "
                                                     "{label, extensions}"));
            return;
        }
        options.nameFilters = *filters;
    }

    if (open) {
        options.fileMode = args.flag(QStringLiteral("multiple")).value_or(false)
                               ? QFileDialog::ExistingFiles
                               : QFileDialog::ExistingFile;
        options.acceptLabel = args.textOr(QStringLiteral("confirmButtonText"));
        m_dialog = openFileDialog(m_window, options, [reply](std::optional<QStringList> paths) {
            reply.success(toWireList(paths.value_or(QStringList{})));
        });
    } else if (save) {
        options.fileMode = QFileDialog::AnyFile;
        options.acceptMode = QFileDialog::AcceptSave;
        options.suggestedName = args.textOr(QStringLiteral("suggestedName"));
        m_dialog = openFileDialog(m_window, options, [reply](std::optional<QStringList> paths) {
            reply.success(paths ? QVariant(paths->constFirst()) : QVariant());
        });
    } else {
        options.fileMode = QFileDialog::Directory;
        m_dialog = openFileDialog(m_window, options, [reply](std::optional<QStringList> paths) {
            reply.success(paths ? QVariant(paths->constFirst()) : QVariant());
        });
    }
}

} // namespace orvat
