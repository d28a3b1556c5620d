#pragma once

#include "attachment_downloader.h"
#include "framework/plugins/file_picker.h"

namespace orvat {

enum class AttachmentKind {
    File,
    // The saved name takes its extension from the image bytes.
    Image,
};

struct SaveAttachmentOptions
{
    // When given, asked before the bytes are fetched, after, and once the user
    // has chosen where to save; any answer but true ends the save with false.
    std::function<bool()> canWrite;
    // Passed to the download.
    std::function<bool()> isActive;
    // A file already on disk; read instead of downloading when not empty.
    QString localPath;
    // Longer attachments fail with "图片超过保存大小限制". Without a bound,
    // kDefaultAttachmentMaxBytes still applies.
    std::optional<qint64> maxBytes;
};

// Saves a chat attachment or post image where the user chooses in the save
// dialog. The written file is never executable.
class AttachmentSaver
{
public:
    AttachmentSaver(FilePicker picker, AttachmentDownloader downloader);

    // true when saved; false when the user cancelled the dialog or a check
    // said no. Throws what reading, downloading (AttachmentDownloader),
    // naming (imageFileExtension), the dialog (PlatformException) or writing
    // (MediaFileException) throws.
    QCoro::Task<bool> saveChatAttachment(const QString &name, AttachmentKind kind,
                                         const QString &url,
                                         SaveAttachmentOptions options = {}) const;

private:
    FilePicker m_picker;
    AttachmentDownloader m_downloader;
};

} // namespace orvat
