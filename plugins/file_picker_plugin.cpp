/*
 * Answers the pickFiles and saveFile calls of a platform channel by way of one FileChooser.
 * handle() sorts out unknown methods and a busy chooser, then the method's own function checks the
 * arguments, builds a FileChoiceRequest and starts the chooser. The reply is copied into the
 * callback, because the answer can come after handle() has returned. A dialog that ends with
 * nothing chosen is a success with a null value, not a failure.
 */
#include "file_picker_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "file_chooser.h"
#include "method_arguments.h"

namespace orvat {

void FilePickerPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new FilePickerPlugin(registrar->messenger(), registrar->window()));
}

FilePickerPlugin::FilePickerPlugin(BinaryMessenger *messenger, QWidget *window,
                                   SessionBus::Connector connector, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kFilePicker),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_chooser(new FileChooser(window, std::move(connector), this))
{}

void FilePickerPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method != QLatin1String("pickFiles") && call.method != QLatin1String("saveFile")) {
        reply.notImplemented();
        return;
    }
    // Checked before the arguments are read, and needed in any case: choose() must not be called
    // while the chooser is busy.
    if (m_chooser->isBusy()) {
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
    FileChoiceRequest request;
    request.title = args.textOr(QStringLiteral("dialogTitle"));
    request.kind = args.flag(QStringLiteral("allowMultiple")).value_or(false)
                       ? FileChoiceRequest::Kind::OpenFiles
                       : FileChoiceRequest::Kind::OpenFile;
    // When makeFileTypeFilter() gives nothing, filters stays empty and the request does not
    // restrict the file types.
    if (const auto filter = makeFileTypeFilter({}, *extensions))
        request.filters = {*filter};
    m_chooser->choose(request, [reply](std::optional<QStringList> paths) {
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
    FileChoiceRequest request;
    request.title = args.textOr(QStringLiteral("dialogTitle"));
    request.kind = FileChoiceRequest::Kind::SaveFile;
    request.suggestedName = args.textOr(QStringLiteral("fileName"));
    if (const auto filter = makeFileTypeFilter({}, *extensions)) {
        request.filters = {*filter};
        // The first extension completes a name typed without one: with png and jpg, photo is saved
        // as photo.png in Qt's dialog.
        request.defaultSuffix = filter->extensions.constFirst();
    }
    m_chooser->choose(request, [reply](std::optional<QStringList> paths) {
        // saveFile answers a single path as text, where pickFiles answers a list even for one
        // file.
        reply.success(paths ? QVariant(paths->constFirst()) : QVariant());
    });
}

} // namespace orvat
