/*
 * Saves an attachment by fetching its bytes, deriving a file name, asking the user for a place and
 * writing the file there. The bytes come first because an image's extension depends on its
 * content. The caller's canWrite is asked again after each long wait, so a caller that has gone
 * away causes no dialog and no file.
 */
#include "attachment_saver.h"

#include "attachment_errors.h"
#include "attachment_file_io.h"
#include "attachment_file_name.h"
#include "attachment_limits.h"

namespace orvat {

namespace {

bool mayWrite(const std::function<bool()> &canWrite)
{
    // A missing callback counts as permission.
    return !canWrite || canWrite();
}

QCoro::Task<QByteArray> fetchBytes(AttachmentDownloader downloader, QString url,
                                   SaveAttachmentOptions options)
{
    // A local copy takes precedence over url, and isActive is not consulted for it.
    if (!options.localPath.isEmpty()) {
        const qint64 maxBytes = options.maxBytes.value_or(kDefaultAttachmentMaxBytes);
        co_return co_await readAttachmentFile(options.localPath, maxBytes);
    }
    AttachmentDownloadOptions download;
    download.isActive = options.isActive;
    // Passed on unset when there is no bound, so that the downloader applies its default size
    // without the overall deadline.
    download.maxBytes = options.maxBytes;
    co_return co_await downloader.downloadChatAttachment(url, download);
}

QCoro::Task<bool> save(FilePicker picker, AttachmentDownloader downloader, QString name,
                       AttachmentKind kind, QString url, SaveAttachmentOptions options)
{
    if (!mayWrite(options.canWrite))
        co_return false;
    const QByteArray bytes = co_await fetchBytes(downloader, url, options);
    if (!mayWrite(options.canWrite))
        co_return false;
    if (options.maxBytes && bytes.size() > *options.maxBytes)
        throw AttachmentStateException(kAttachmentTooLargeText);

    SaveFileRequest request;
    // Image bytes of an unknown type throw here, before the dialog opens.
    request.fileName =
        kind == AttachmentKind::Image ? chatImageFileName(bytes, name) : attachmentFileName(name);
    const std::optional<QString> path = co_await picker.saveFile(request);
    // Cancelling the dialog is an ordinary outcome, reported as false and not as an error.
    if (!path || path->isEmpty())
        co_return false;
    // The caller may have gone while the dialog was open.
    if (!mayWrite(options.canWrite))
        co_return false;
    co_await writeReceivedFile(*path, bytes);
    co_return true;
}

} // namespace

AttachmentSaver::AttachmentSaver(FilePicker picker, AttachmentDownloader downloader)
    : m_picker(std::move(picker))
    , m_downloader(std::move(downloader))
{}

QCoro::Task<bool> AttachmentSaver::saveChatAttachment(const QString &name, AttachmentKind kind,
                                                      const QString &url,
                                                      SaveAttachmentOptions options) const
{
    // Passes copies of the picker and downloader, so the running save does not depend on this
    // object.
    return save(m_picker, m_downloader, name, kind, url, std::move(options));
}

} // namespace orvat
