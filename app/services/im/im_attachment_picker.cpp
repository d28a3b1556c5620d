#include "im_attachment_picker.h"

#include "app/services/media/media_file_exception.h"
#include "app/services/platform/platform_providers.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {
std::optional<ImBinarySource> describe(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    return ImBinarySource{info.fileName(), info.size(), path};
}

QCoro::Task<std::optional<ImBinarySource>> pickImageFrom(std::shared_ptr<const ImagePicker> images,
                                                         ImImagePickSource source,
                                                         ImMessageConfig config)
{
    ImagePickRequest request;
    request.source = source == ImImagePickSource::camera ? ImagePickSource::camera
                                                          : ImagePickSource::gallery;
    request.maxWidth = config.imageMaxWidth;
    request.quality = config.imageQuality;
    const std::optional<PickedImage> picked = co_await images->pickImage(request);
    if (!picked)
        co_return std::nullopt;
    co_return ImBinarySource{picked->name, picked->size, picked->path};
}

QCoro::Task<std::optional<ImBinarySource>> pickFileFrom(FilePicker files)
{
    PickFilesRequest request;
    request.dialogTitle = QStringLiteral("选择文件");
    const QStringList paths = co_await files.pickFiles(request);
    if (paths.isEmpty() || paths.first().trimmed().isEmpty())
        co_return std::nullopt;
    const QString path = paths.first();
    const std::optional<ImBinarySource> source = co_await QtConcurrent::run(describe, path);
    if (!source)
        throw MediaFileException(MediaFileException::Operation::Read, path,
                                 QStringLiteral("not a readable file"));
    co_return source;
}
} // namespace

PlatformImAttachmentPicker::PlatformImAttachmentPicker(std::shared_ptr<const ImagePicker> images,
                                                       FilePicker files)
    : m_images(std::move(images))
    , m_files(std::move(files))
{}

QCoro::Task<std::optional<ImBinarySource>>
PlatformImAttachmentPicker::pickImage(ImImagePickSource source, ImMessageConfig config)
{
    return pickImageFrom(m_images, source, config);
}

QCoro::Task<std::optional<ImBinarySource>> PlatformImAttachmentPicker::pickFile()
{
    return pickFileFrom(m_files);
}

std::shared_ptr<ImAttachmentPicker> makeImAttachmentPicker(Ref &ref)
{
    return std::make_shared<PlatformImAttachmentPicker>(
        ref.watch(imagePickerProvider), FilePicker(ref.watch(engineMessengerProvider)));
}

} // namespace orvat
