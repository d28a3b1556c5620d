#include "file_picker_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "file_dialog.h"
#include "method_arguments.h"

namespace orvat {

void FilePickerPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new FilePickerPlugin(registrar->messenger(), registrar->window()));
}

FilePickerPlugin::FilePickerPlugin(BinaryMessenger *messenger, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kFilePicker),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_window(window)
{}

void FilePickerPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method != QLatin1String("pickFiles") && call.method != QLatin1String("saveFile")) {
        reply.notImplemented();
        return;
    }
    if (m_dialog) {
        answerFailure(reply, QStringLiteral("A file dialog is already open"));
        return;
    }
    if (call.method == QLatin1String("pickFiles"))
        pickFiles(call, reply);
    else
        saveFile(call, reply);
}

void FilePickerPlugin::pickFiles(const MethodCall &call, const MethodReply &reply)
{
    const MethodArguments args(call.arguments);
    const auto extensions = args.textList(QStringLiteral("extensions"));
    if (!extensions) {
        answerBadArguments(reply, QStringLiteral("extensions must be a list of text"));
        return;
    }
    FileDialogOptions options;
    options.title = args.textOr(QStringLiteral("dialogTitle"));
    options.fileMode = args.flag(QStringLiteral("allowMultiple")).value_or(false)
                           ? QFileDialog::ExistingFiles
                           : QFileDialog::ExistingFile;
    if (const QString filter = fileNameFilter({}, *extensions); !filter.isEmpty())
        options.nameFilters = {filter};
    m_dialog = openFileDialog(m_window, options, [reply](std::optional<QStringList> paths) {
        reply.success(paths ? QVariant(toWireList(*paths)) : QVariant());
    });
}

void FilePickerPlugin::saveFile(const MethodCall &call, const MethodReply &reply)
{
    const MethodArguments args(call.arguments);
    const auto extensions = args.textList(QStringLiteral("extensions"));
    if (!extensions) {
        answerBadArguments(reply, QStringLiteral("extensions must be a list of text"));
        return;
    }
    FileDialogOptions options;
    options.title = args.textOr(QStringLiteral("dialogTitle"));
    options.fileMode = QFileDialog::AnyFile;
    options.acceptMode = QFileDialog::AcceptSave;
    options.suggestedName = args.textOr(QStringLiteral("fileName"));
    if (const QString filter = fileNameFilter({}, *extensions); !filter.isEmpty()) {
        options.nameFilters = {filter};
        options.defaultSuffix = extensions->constFirst();
    }
    m_dialog = openFileDialog(m_window, options, [reply](std::optional<QStringList> paths) {
        reply.success(paths ? QVariant(paths->constFirst()) : QVariant());
    });
}

} // namespace orvat
