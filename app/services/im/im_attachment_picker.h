#pragma once

#include "app/constants/im/im_message_config.h"
#include "app/models/im/im_send_options.h"
#include "app/services/media/image_picker.h"
#include "framework/plugins/file_picker.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class ImImagePickSource { gallery, camera };

// Picks the picture or file the user wants to send into a chat.
class ImAttachmentPicker
{
public:
    virtual ~ImAttachmentPicker() = default;
    // Nothing when the user cancelled.
    virtual QCoro::Task<std::optional<ImBinarySource>> pickImage(ImImagePickSource source,
                                                                 ImMessageConfig config) = 0;
    virtual QCoro::Task<std::optional<ImBinarySource>> pickFile() = 0;
    // Deletes the copy pickImage() made for `source`; the release of the
    // draft that sends it (ImMediaDraft), once that send is done with it. A
    // file the user picked is never touched.
    virtual void discard(const ImBinarySource &source) = 0;
};

// Pictures through the app's image picker (scaled to the configured width and
// quality, then written into the private `scratchDirectory` with a name of our
// own, for the send to read), files through the platform's file dialog. The
// camera is unavailable on the desktop: its pick fails with
// ImagePickException; callers offer files and drag and drop instead. Whatever
// is left in the scratch folder goes at sign-out (ImMediaCache).
class PlatformImAttachmentPicker final : public ImAttachmentPicker
{
public:
    PlatformImAttachmentPicker(std::shared_ptr<ImagePicker> images, FilePicker files,
                               QString scratchDirectory);

    QCoro::Task<std::optional<ImBinarySource>> pickImage(ImImagePickSource source,
                                                         ImMessageConfig config) override;
    QCoro::Task<std::optional<ImBinarySource>> pickFile() override;
    void discard(const ImBinarySource &source) override;

private:
    std::shared_ptr<ImagePicker> m_images;
    FilePicker m_files;
    QString m_scratchDirectory;
};

std::shared_ptr<ImAttachmentPicker> makeImAttachmentPicker(Ref &ref);
inline const Provider<std::shared_ptr<ImAttachmentPicker>>
    imAttachmentPickerProvider(makeImAttachmentPicker);

} // namespace orvat
