#pragma once

#include "framework/plugins/file_selector.h"
#include "framework/state/provider.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat {

// An image the user picked, ready to upload.
struct PickedImage
{
    QByteArray bytes;
    QString name;     // the file's name, its extension matching the bytes
    QString mimeType; // "image/jpeg", "image/png" or "image/webp"
    // The file as the user picked it, before it was prepared: the last
    // segment of its path, and the type its content declares ("image/gif"
    // for a GIF whose bytes became a JPEG; empty when unknown). Screens that
    // take only some types judge these, not the prepared ones.
    QString pickedName;
    QString pickedMimeType;
};

// How a picked image is prepared: scaled down (never up) to fit the bounds,
// keeping its shape, then encoded again at `quality` (0 to 100), which also
// drops any location or camera data the file carried.
struct ImagePickRequest
{
    QSize maxSize{1024, 1024};
    int quality = 88;
};

// The chosen file could not be read as an image. message() is for logs.
class ImagePickException : public std::runtime_error
{
public:
    explicit ImagePickException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The one way screens let the user choose an image from the disk.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;

    // Nothing when the user cancelled; ImagePickException when the file is
    // not an image that can be read; the dialog plug-in's errors as they come.
    virtual QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) = 0;
    // Up to `limit` images chosen in one dialog, in the order the dialog gives
    // them, each prepared as pickImage prepares one; empty when the user
    // cancelled. Fails as a whole, as pickImage does, when one cannot be read.
    virtual QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest request, int limit) = 0;
};

// The desktop picker: an open panel of the file selector plug-in filtered to
// images; the file is read and re-encoded on the thread pool.
class FileSelectorImagePicker final : public ImagePicker
{
public:
    explicit FileSelectorImagePicker(FileSelector selector);

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override;
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest request, int limit) override;

    // Larger files are refused before they are decoded.
    static constexpr qint64 maxFileBytes = 50 * 1024 * 1024;

    // The preparation itself, on any thread: decodes `bytes` in the
    // orientation the file asks for, fits it into the bounds and encodes it
    // again. JPEG and WebP stay as they are, PNG stays PNG; anything else
    // becomes JPEG, or PNG when it has transparency.
    static PickedImage prepare(const QByteArray &bytes, const QString &fileName,
                               const ImagePickRequest &request);

private:
    FileSelector m_selector;
};

// Up to `limit` files chosen in the image panel of `selector` (several at
// once), not read: for a caller that reads each itself and skips one that is
// no image instead of failing them all. Empty when the user cancelled.
QCoro::Task<QStringList> chooseImageFiles(FileSelector selector, int limit);

std::shared_ptr<ImagePicker> makeImagePicker(Ref &ref);
inline const Provider<std::shared_ptr<ImagePicker>> imagePickerProvider(makeImagePicker);

} // namespace orvat
