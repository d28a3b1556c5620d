/*
 * Builds the image preview used on a conversation page and opens it for a message. The viewer gets
 * a save callback that owns everything a download needs, and its toasts are shown on the page.
 * Opening picks the image's address, its local file or both, depending on how far the upload has
 * come.
 */
#include "conversation_image_viewer.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/attachment_saver.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "framework/state/provider_container.h"

namespace orvat {

namespace {

// The saver is taken by value so that the coroutine's frame shares ownership of it and a running
// save outlives the viewer's callback.
QCoro::Task<bool> saveWith(std::shared_ptr<AttachmentSaver> saver, QString name,
                           AttachmentKind kind, QString url, SaveAttachmentOptions options)
{
    co_return co_await saver->saveChatAttachment(name, kind, url, std::move(options));
}

} // namespace

MessageImagePreview *makeConversationImageViewer(ProviderContainer &container, QWidget *page)
{
    const std::shared_ptr<Clock> clock = container.read(clockProvider);
    BinaryMessenger *messenger = container.read(engineMessengerProvider);
    // The downloader keeps a reference to the clock: the saver holds it too.
    struct Saver
    {
        // Members are destroyed in reverse order, so the saver goes before the clock it refers to.
        std::shared_ptr<Clock> clock;
        AttachmentSaver saver;
    };
    auto held = std::make_shared<Saver>(
        Saver{clock, AttachmentSaver(FilePicker(messenger), AttachmentDownloader(*clock))});
    // This pointer leads to the inner saver but shares ownership of the whole holder, which keeps
    // the clock alive too.
    std::shared_ptr<AttachmentSaver> saver(held, &held->saver);
    auto *viewer = new MessageImagePreview(
        [saver](QString name, AttachmentKind kind, QString url, SaveAttachmentOptions options) {
            return saveWith(saver, std::move(name), kind, std::move(url), std::move(options));
        },
        clock, page);
    // With the page as context object, the connection ends when the page is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(viewer, &MessageImagePreview::toast, page,
                     [page](const QString &text) { OrvatToast::show(page, text); });
    return viewer;
}

bool openConversationImage(MessageImagePreview *viewer, QWidget *page,
                           const ConversationPageState &state, const ImMessagePtr &message)
{
    if (!viewer || !message || message->kind != ImMessageKind::image ||
        message->visibility != ImMessageVisibility::normal)
        return false;
    MessageImageSource source;
    if (message->image)
        source.url = message->image->previewUrl();
    if (const auto draft = state.mediaDraft(message->providerMessageId.trimmed())) {
        const ImMediaPhase phase = draft->phase();
        const bool uploading = phase == ImMediaPhase::preparing ||
                               phase == ImMediaPhase::uploading ||
                               phase == ImMediaPhase::confirming;
        // The local file is passed on while the upload runs, or later if there is still no
        // address. An address already found is kept beside it.
        if ((uploading || source.url.isEmpty()) && draft->source.hasPath())
            source.localPath = draft->source.path;
    }
    return viewer->open(page, source);
}

} // namespace orvat
