#pragma once

#include "framework/plugins/file_selector.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class ImagePickSource { gallery, camera };

struct ImagePickRequest
{
    ImagePickSource source = ImagePickSource::gallery;
    // A wider picture is scaled down to this width (kept in proportion) and
    // written again with `quality` (1..100).
    std::optional<int> maxWidth;
    std::optional<int> quality;
};

struct PickedImage
{
    QString path;
    QString name; // the file name to show and send
    qint64 size = 0;
    // A scaled copy the picker wrote; the caller may delete it when done.
    bool temporary = false;

    friend bool operator==(const PickedImage &, const PickedImage &) = default;
};

// The one way the app lets the user pick a picture. On the desktop the
// gallery is the file dialog filtered to images; there is no camera, so a
// camera pick fails as unavailable (PluginUnavailableException).
class ImagePicker
{
public:
    // Scaled copies go to `scratchDirectory`.
    ImagePicker(FileSelector selector, QString scratchDirectory);

    // Nothing when the user cancelled. A picked file that cannot be read
    // fails with MediaFileException. Files are read on the thread pool.
    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) const;

    // The picture types the dialog offers.
    static QStringList imageExtensions();

private:
    FileSelector m_selector;
    QString m_scratchDirectory;
};

std::shared_ptr<const ImagePicker> makeImagePicker(Ref &ref);
inline const Provider<std::shared_ptr<const ImagePicker>> imagePickerProvider(makeImagePicker);

} // namespace orvat
