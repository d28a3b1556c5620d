#include "image_picker.h"

#include "framework/plugins/platform_exception.h"
#include "app/services/platform/platform_providers.h"
#include "engine/platform_channels.h"
#include "media_file_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {
struct Prepared
{
    std::optional<PickedImage> image;
    QString readFailure; // what the system said when the file could not be read
};

int shownWidth(const QImageReader &reader)
{
    const QSize size = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
               ? size.height()
               : size.width();
}

// A copy at `maxWidth` in the scratch folder, or nothing when the picture
// cannot be scaled (the original is sent then).
std::optional<PickedImage> scaledCopy(const QString &path, int maxWidth, std::optional<int> quality,
                                      const QString &scratchDirectory)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // Scaling would freeze an animation.
    if (format == "gif" || reader.supportsAnimation() || shownWidth(reader) <= maxWidth)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QImage scaled = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    const bool jpeg = format == "jpeg" || format == "jpg";
    const QString suffix = jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
    if (!QDir().mkpath(scratchDirectory))
        return std::nullopt;
    const QString target = QDir(scratchDirectory)
                               .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                         QLatin1Char('.') + suffix);
    QImageWriter writer(target, suffix.toLatin1());
    if (quality)
        writer.setQuality(std::clamp(*quality, 1, 100));
    if (!writer.write(scaled)) {
        QFile::remove(target);
        return std::nullopt;
    }
    const QFileInfo written(target);
    return PickedImage{target, QFileInfo(path).completeBaseName() + QLatin1Char('.') + suffix,
                       written.size(), true};
}

Prepared prepare(const QString &path, std::optional<int> maxWidth, std::optional<int> quality,
                 const QString &scratchDirectory)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return {std::nullopt, QStringLiteral("not a readable file")};
    if (maxWidth && *maxWidth > 0) {
        if (auto copy = scaledCopy(path, *maxWidth, quality, scratchDirectory))
            return {std::move(copy), {}};
    }
    return {PickedImage{path, info.fileName(), info.size(), false}, {}};
}

QCoro::Task<std::optional<PickedImage>> pick(FileSelector selector, QString scratchDirectory,
                                             ImagePickRequest request)
{
    if (request.source == ImagePickSource::camera) {
        throw PluginUnavailableException(PluginUnavailableException::Reason::ServiceUnavailable,
                                         QString::fromLatin1(channels::kFileSelector),
                                         QStringLiteral("pickImage"),
                                         QStringLiteral("当前设备不支持拍照"));
    }
    OpenFilesRequest open;
    open.acceptedTypes = {FileTypeGroup{QStringLiteral("图片"), ImagePicker::imageExtensions()}};
    const QStringList paths = co_await selector.openFiles(open);
    if (paths.isEmpty() || paths.first().trimmed().isEmpty())
        co_return std::nullopt;
    const QString path = paths.first();
    const Prepared prepared = co_await QtConcurrent::run(prepare, path, request.maxWidth,
                                                         request.quality, scratchDirectory);
    if (!prepared.image)
        throw MediaFileException(MediaFileException::Operation::Read, path, prepared.readFailure);
    co_return prepared.image;
}
} // namespace

ImagePicker::ImagePicker(FileSelector selector, QString scratchDirectory)
    : m_selector(std::move(selector))
    , m_scratchDirectory(std::move(scratchDirectory))
{}

QCoro::Task<std::optional<PickedImage>> ImagePicker::pickImage(ImagePickRequest request) const
{
    return pick(m_selector, m_scratchDirectory, std::move(request));
}

QStringList ImagePicker::imageExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
}

std::shared_ptr<const ImagePicker> makeImagePicker(Ref &ref)
{
    const QString scratch = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                .filePath(QStringLiteral("sorvane-picked-images"));
    return std::make_shared<const ImagePicker>(FileSelector(ref.watch(engineMessengerProvider)),
                                               scratch);
}

} // namespace orvat
