/*
 * Turns files the user chooses into re-encoded images ready to upload. A dialog gives paths, each
 * file is read under a size cap, and prepare() decodes, shrinks and encodes it on the thread pool.
 * Failures there travel back as text in a Prepared and are thrown again as ImagePickException in
 * the awaiting coroutine. Several images are handled one after another, so the first failure ends
 * the whole pick.
 */
#include "image_picker.h"

#include "app/core/platform/platform_providers.h"
#include "attachment_file_io.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {

struct Encoding
{
    QByteArray format;
    QString extension;
    QString mimeType;
};

Encoding jpeg()
{
    return {"jpeg", QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
}

Encoding png()
{
    return {"png", QStringLiteral("png"), QStringLiteral("image/png")};
}

// Chooses the output format from the source format first and from transparency only when that does
// not settle it: a GIF with an alpha channel becomes PNG, one without becomes JPEG.
Encoding encodingFor(const QByteArray &sourceFormat, const QImage &image)
{
    if (sourceFormat == "jpeg" || sourceFormat == "jpg")
        return jpeg();
    if (sourceFormat == "png")
        return png();
    // Writing WebP depends on an installed Qt image plug-in; without it a WebP source falls
    // through to the transparency rule below.
    if (sourceFormat == "webp" && QImageWriter::supportedImageFormats().contains("webp"))
        return {"webp", QStringLiteral("webp"), QStringLiteral("image/webp")};
    return image.hasAlphaChannel() ? png() : jpeg();
}

// The outcome of a preparation on the thread pool, which must not throw.
struct Prepared
{
    // Empty exactly when the preparation failed; `error` then holds the reason.
    std::optional<PickedImage> image;
    QString error;
};

// Runs on the pool with its own copies of the arguments, and turns each standard exception into
// text so that readPicked() can throw one type.
Prepared tryPrepare(const QByteArray &bytes, const QString &fileName,
                    const ImagePickRequest &request)
{
    try {
        return {FileSelectorImagePicker::prepare(bytes, fileName, request), {}};
    } catch (const ImagePickException &e) {
        return {std::nullopt, e.message()};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

// The type a reader's format name stands for ("jpeg" and "jpg" alike).
QString declaredMimeType(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    if (name.isEmpty())
        return {};
    return QStringLiteral("image/") + QString::fromLatin1(name == "jpg" ? "jpeg" : name);
}

QString renamed(const QString &fileName, const QString &extension)
{
    // Only the last suffix is replaced: "trip.may.gif" becomes "trip.may.jpg". A name such as
    // ".gif" has an empty base and becomes "image.jpg".
    QString base = QFileInfo(fileName).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("image");
    return base + QLatin1Char('.') + extension;
}

} // namespace

FileSelectorImagePicker::FileSelectorImagePicker(FileSelector selector)
    : m_selector(std::move(selector))
{}

PickedImage FileSelectorImagePicker::prepare(const QByteArray &bytes, const QString &fileName,
                                             const ImagePickRequest &request)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the stored orientation to the pixels during read(), so the width and height compared
    // with the bound below are those of the upright image.
    reader.setAutoTransform(true);
    // With a bare buffer the reader has no file name to go by, so the format comes from the
    // content and a misleading extension has no effect.
    const QByteArray sourceFormat = reader.format();
    if (sourceFormat.isEmpty())
        throw ImagePickException(QStringLiteral("not an image: ") + reader.errorString());
    QImage image = reader.read();
    if (image.isNull())
        throw ImagePickException(QStringLiteral("unreadable image: ") + reader.errorString());
    const QSize bound = request.maxSize;
    // Scaling only when a side exceeds the bound keeps small images from growing. With the default
    // 1024 by 1024, a 4000 by 3000 image becomes 1024 by 768.
    if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    const Encoding encoding = encodingFor(sourceFormat, image);
    // JPEG cannot store transparency, so the alpha channel is dropped before writing.
    if (encoding.format == "jpeg" && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, encoding.format);
    // The clamp also keeps out -1, which Qt takes as "use the default quality".
    writer.setQuality(std::clamp(request.quality, 0, 100));
    if (!writer.write(image))
        throw ImagePickException(QStringLiteral("cannot encode image: ") + writer.errorString());
    return {out, renamed(fileName, encoding.extension), encoding.mimeType, fileName,
            declaredMimeType(sourceFormat)};
}

namespace {

OpenFilesRequest imageDialog(bool multiple)
{
    OpenFilesRequest dialog;
    dialog.acceptedTypes = {
        {QStringLiteral("图片"),
         {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
          QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")}}};
    dialog.multiple = multiple;
    return dialog;
}

// Takes its arguments by value: the coroutine suspends twice, and references could dangle by the
// time it resumes.
QCoro::Task<PickedImage> readPicked(QString path, ImagePickRequest request)
{
    const QByteArray bytes =
        co_await readAttachmentFile(path, FileSelectorImagePicker::maxFileBytes);
    const QString name = QFileInfo(path).fileName();
    const Prepared prepared = co_await QtConcurrent::run(tryPrepare, bytes, name, request);
    if (!prepared.image)
        throw ImagePickException(prepared.error);
    co_return *prepared.image;
}

} // namespace

QCoro::Task<std::optional<PickedImage>> FileSelectorImagePicker::pickImage(ImagePickRequest request)
{
    // A copy in the coroutine frame, so nothing after the suspension reads a member of the picker.
    const FileSelector selector = m_selector;
    const OpenFilesRequest dialog = imageDialog(false);
    const QStringList paths = co_await selector.openFiles(dialog);
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return co_await readPicked(paths.first(), request);
}

QCoro::Task<QList<PickedImage>> FileSelectorImagePicker::pickImages(ImagePickRequest request,
                                                                    int limit)
{
    QList<PickedImage> images;
    const QStringList paths = co_await chooseImageFiles(m_selector, limit);
    for (const QString &path : paths)
        images.append(co_await readPicked(path, request));
    co_return images;
}

QCoro::Task<QStringList> chooseImageFiles(FileSelector selector, int limit)
{
    // Returns before a dialog opens. The check also guards mid() below, which treats a length of
    // -1 as "all the rest".
    if (limit <= 0)
        co_return QStringList();
    const OpenFilesRequest dialog = imageDialog(true);
    const QStringList paths = co_await selector.openFiles(dialog);
    // The dialog itself is not told the limit, so the surplus is cut here: of 12 chosen files with
    // a limit of 9, the first 9 remain.
    co_return paths.mid(0, limit);
}

std::shared_ptr<ImagePicker> makeImagePicker(Ref &ref)
{
    return std::make_shared<FileSelectorImagePicker>(
        FileSelector(ref.read(engineMessengerProvider)));
}

} // namespace orvat
