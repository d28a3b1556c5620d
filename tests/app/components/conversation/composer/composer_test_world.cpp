/*
 * Builds the world in which the composer tests run: a composer in a provider scope, with a
 * scripted attachment picker and a drop channel the test can feed. The stream handler collects a
 * sink for each listener, and drag() sends its events through those sinks. Tests change `inputs`
 * and call apply() to hand them over.
 */
#include "composer_test_world.h"

#include "engine/platform_channels.h"
#include "tests/support/event_drain.h"

#include <QFile>

namespace orvat::test {

QCoro::Task<std::optional<ImBinarySource>> ScriptedAttachmentPicker::pickImage(ImImagePickSource,
                                                                               ImMessageConfig)
{
    // Thrown inside a coroutine, so the failure reaches the composer when it awaits the task, not
    // at the call.
    if (failure)
        std::rethrow_exception(failure);
    co_return next;
}

QCoro::Task<std::optional<ImBinarySource>> ScriptedAttachmentPicker::pickFile()
{
    if (failure)
        std::rethrow_exception(failure);
    co_return next;
}

ComposerWorld::ComposerWorld()
{
    // Registered before the composer exists, so that its listening finds a handler and leaves a
    // sink here.
    messenger.setStreamHandler(
        QString::fromLatin1(channels::kDesktopDropEvents),
        {[this](const QVariant &, EventSinkPtr sink) -> std::optional<PlatformError> {
             dropSinks.append(sink);
             return std::nullopt;
         },
         {}});
    scope = std::make_unique<ProviderScope>(std::vector<Override>{
        desktopDropProvider.overrideWithValue(std::make_shared<DesktopDrop>(&messenger)),
        imAttachmentPickerProvider.overrideWithValue(
            std::static_pointer_cast<ImAttachmentPicker>(picker)),
    });
    composer = new ConversationComposer;
    scope->setChild(composer);
    scope->resize(600, 820);
    scope->show();
    inputs.controller = &controller;
    inputs.enabled = true;
    inputs.onMessage = [this](const QString &text) { messages.append(text); };
    inputs.onSend = [this] { ++sends; };
    apply();
    drainUntilIdle();
}

ComposerWorld::~ComposerWorld()
{
    // The composer goes with the scope while the controller, messenger and recorded lists it
    // points to are still alive.
    scope.reset();
}

void ComposerWorld::apply()
{
    composer->setInputs(inputs);
}

QPoint ComposerWorld::inside() const
{
    return composer->mapTo(composer->window(), composer->rect().center());
}

void ComposerWorld::drag(const char *type, QPoint position, const QStringList &paths)
{
    QVariantMap event{{QStringLiteral("type"), QString::fromLatin1(type)},
                      {QStringLiteral("x"), double(position.x())},
                      {QStringLiteral("y"), double(position.y())}};
    // Only a drop carries paths, and an empty list is sent too, as the "nothing dropped" case
    // needs.
    if (qstrcmp(type, "drop") == 0) {
        QVariantList list;
        for (const QString &path : paths)
            list.append(path);
        event.insert(QStringLiteral("paths"), list);
    }
    for (const EventSinkPtr &sink : std::as_const(dropSinks))
        sink->success(event);
    // Staging a dropped file may finish later; callers check the result right after this returns.
    drainUntilIdle();
}

QString ComposerWorld::file(const QString &name, qint64 size)
{
    const QString path = folder.filePath(name);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    // Sets the length without writing data, so a 30 MB file costs little.
    out.resize(size);
    return path;
}

} // namespace orvat::test
