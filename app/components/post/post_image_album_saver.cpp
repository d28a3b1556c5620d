/*
 * Wraps the attachment saver as a plain function that saves one image and keeps the saver, and the
 * clock its downloader refers to, alive for as long as the function exists.
 */
#include "post_image_album_saver.h"

#include "app/core/platform/platform_providers.h"

namespace orvat {

namespace {

// A free coroutine with parameters by value: its frame owns them across the await, whereas a
// coroutine lambda would read its captures from a closure that may be gone.
QCoro::Task<bool> saveWith(std::shared_ptr<AttachmentSaver> saver, QString name, QString url,
                           SaveAttachmentOptions options)
{
    co_return co_await saver->saveChatAttachment(name, AttachmentKind::Image, url,
                                                 std::move(options));
}

} // namespace

PostImageSave makePostImageSave(Ref &ref)
{
    // The downloader keeps a plain reference to the clock: the saver holds it too.
    struct Held
    {
        // Declared before the saver, so it is destroyed after it.
        std::shared_ptr<Clock> clock;
        AttachmentSaver saver;
    };
    const std::shared_ptr<Clock> clock = ref.watch(clockProvider);
    auto held = std::make_shared<Held>(Held{
        clock, AttachmentSaver(FilePicker(ref.watch(engineMessengerProvider)),
                               AttachmentDownloader(*clock))});
    // Points at the saver but shares ownership of the whole Held.
    std::shared_ptr<AttachmentSaver> saver(held, &held->saver);
    return [saver](QString name, QString url, SaveAttachmentOptions options) {
        return saveWith(saver, std::move(name), std::move(url), std::move(options));
    };
}

PostImageStoragePermissionDenied::PostImageStoragePermissionDenied(const QString &message)
    : std::runtime_error(message.toStdString())
{}

} // namespace orvat
