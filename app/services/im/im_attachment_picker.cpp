/*
 * Turns a chosen picture or file into a source that points to a path on disk. pickImage() writes
 * the prepared bytes into the scratch folder, while pickFile() refers to the user's file where it
 * lies; both give nothing when the user chooses nothing. Their disk work runs on the thread pool.
 * discard() checks the folder before it deletes, so a file picked from elsewhere is left in place.
 */
#include "im_attachment_picker.h"

#include "app/core/platform/platform_providers.h"
#include "app/services/im/sdk/im_media_cache.h"
#include "app/services/media/media_file_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>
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

// The prepared picture as a file of its own. The path never takes the
// picked name, which stays the name the message shows.
ImBinarySource writeScratch(const QString &directory, const PickedImage &image)
{
    if (!ImMediaCache::makePrivateDirectory(directory))
        throw MediaFileException(MediaFileException::Operation::Write, directory,
                                 QStringLiteral("cannot create the folder"));
    const QString suffix = QFileInfo(image.name).suffix();
    // The random name avoids clashes between pictures of the same name. Only the last suffix is
    // kept: "cat.old.jpg" ends in ".jpg", and a name without a dot gets none.
    const QString path =
        QDir(directory).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                 (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    // QSaveFile puts the file at its path only on commit, so a failed or short write leaves no
    // partial picture there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image.bytes) != image.bytes.size() ||
        !file.commit())
        throw MediaFileException(MediaFileException::Operation::Write, path, file.errorString());
    return ImBinarySource{image.name, image.bytes.size(), path};
}

// A free coroutine with parameters by value: its frame owns the picker, folder and settings, so
// the object that started it may go away while the dialog is open.
QCoro::Task<std::optional<ImBinarySource>> pickImageFrom(std::shared_ptr<ImagePicker> images,
                                                         QString scratchDirectory,
                                                         ImImagePickSource source,
                                                         ImMessageConfig config)
{
    if (source == ImImagePickSource::camera)
        throw ImagePickException(QStringLiteral("no camera on this platform"));
    ImagePickRequest request;
    // The height gets the largest int, which leaves the width as the only effective limit.
    request.maxSize = QSize(config.imageMaxWidth, std::numeric_limits<int>::max());
    request.quality = config.imageQuality;
    const std::optional<PickedImage> picked = co_await images->pickImage(request);
    if (!picked)
        co_return std::nullopt;
    const ImBinarySource written =
        co_await QtConcurrent::run(writeScratch, scratchDirectory, *picked);
    co_return written;
}

QCoro::Task<std::optional<ImBinarySource>> pickFileFrom(FilePicker files)
{
    PickFilesRequest request;
    request.dialogTitle = QStringLiteral("选择文件");
    const QStringList paths = co_await files.pickFiles(request);
    // A blank path counts as a cancelled dialog. Beyond that only the first path is used.
    if (paths.isEmpty() || paths.first().trimmed().isEmpty())
        co_return std::nullopt;
    const QString path = paths.first();
    const std::optional<ImBinarySource> source = co_await QtConcurrent::run(describe, path);
    // Something was chosen but cannot be read, or is a folder, so this is an error and not a
    // cancel.
    if (!source)
        throw MediaFileException(MediaFileException::Operation::Read, path,
                                 QStringLiteral("not a readable file"));
    co_return source;
}
} // namespace

PlatformImAttachmentPicker::PlatformImAttachmentPicker(std::shared_ptr<ImagePicker> images,
                                                       FilePicker files, QString scratchDirectory)
    : m_images(std::move(images))
    , m_files(std::move(files))
    , m_scratchDirectory(std::move(scratchDirectory))
{}

QCoro::Task<std::optional<ImBinarySource>>
PlatformImAttachmentPicker::pickImage(ImImagePickSource source, ImMessageConfig config)
{
    return pickImageFrom(m_images, m_scratchDirectory, source, std::move(config));
}

QCoro::Task<std::optional<ImBinarySource>> PlatformImAttachmentPicker::pickFile()
{
    return pickFileFrom(m_files);
}

void PlatformImAttachmentPicker::discard(const ImBinarySource &source)
{
    if (!source.hasPath())
        return;
    const QFileInfo file(source.path);
    // Compares the file's direct parent with the scratch folder, both cleaned so that ".." or a
    // doubled slash makes no difference. For "/tmp/out", "/tmp/out/a.jpg" matches but
    // "/tmp/out/sub/a.jpg" does not.
    const bool ours = QDir::cleanPath(file.absolutePath()) ==
                      QDir::cleanPath(QDir(m_scratchDirectory).absolutePath());
    if (ours && ImMediaCache::isOwnFile(file.absoluteFilePath()))
        ImMediaCache::discard(file.absoluteFilePath());
}

std::shared_ptr<ImAttachmentPicker> makeImAttachmentPicker(Ref &ref)
{
    return std::make_shared<PlatformImAttachmentPicker>(
        ref.watch(imagePickerProvider), FilePicker(ref.watch(engineMessengerProvider)),
        ref.watch(imMediaCacheProvider).outgoingDirectory());
}

} // namespace orvat
