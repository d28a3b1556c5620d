/*
 * Takes image uploads, serves stored images and lets users delete their own posts and comments.
 * Both upload routes pass through the same form and image checks, then store the bytes in
 * `m.world.media` and answer with the URL and id of the new asset. A control route can make coming
 * post source uploads fail; it shares a counter with that upload handler. Deletion works on the
 * content world instead and also leaves an entry for the creators' content management.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/multipart_form.h"
#include "media_urls.h"
#include "social/social_errors.h"
#include "creator/creator_content_management.h"
#include "world/world.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
// Compared with the whole request body, so the form's boundaries and part headers count as well: a
// file of exactly 10 MiB is already refused.
constexpr qsizetype kMaxUploadBytes = 10 * 1024 * 1024;

// The image type the bytes begin with; empty when none of the accepted ones.
QString sniffImageType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // "RIFF" alone also begins other formats such as WAV. Bytes 4 to 7 hold a length that varies,
    // so the format name is compared at offset 8, which needs at least 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return {};
}

ApiError notAnImage()
{
    return ApiError::invalidParameter(QStringLiteral("仅支持 PNG、JPEG、WebP 或 GIF 图片"));
}

// `mimeType` is the type found in the bytes, not the one the client declared.
struct UploadedFile
{
    QString mimeType;
    QByteArray bytes;
};

// The image of the form's "file" part. Its declared type, when given, must be
// what the bytes are.
UploadedFile readImage(const MultipartForm &form)
{
    const auto file = form.part(QStringLiteral("file"));
    // A plain form field named "file" has no file name and is refused like a missing or empty
    // file.
    if (!file || !file->fileName || file->data.isEmpty())
        throw ApiError::invalidParameter(QStringLiteral("缺少图片文件"));
    const QString sniffed = sniffImageType(file->data);
    if (sniffed.isEmpty())
        throw notAnImage();
    // "image/jpg" is a common misnomer; without this mapping it would differ from the sniffed
    // "image/jpeg" and be refused.
    QString declared = QString::fromLatin1(file->contentType);
    if (declared == QLatin1String("image/jpg"))
        declared = QStringLiteral("image/jpeg");
    // No type, or the generic octet-stream, claims nothing and is accepted. "image/png" on JPEG
    // bytes is refused.
    if (!declared.isEmpty() && declared != QLatin1String("application/octet-stream") &&
        declared != sniffed)
        throw notAnImage();
    return {sniffed, file->data};
}

MultipartForm readForm(const Request &request)
{
    // Checked before parsing, so no work is spent on an oversized form.
    if (request.body.size() > kMaxUploadBytes)
        throw ApiError::payloadTooLarge();
    return MultipartForm::parse(request.header("content-type").value_or(QByteArray()),
                                request.body);
}

class MediaRoutes
{
public:
    explicit MediaRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply uploadImage(const RouteContext &route)
    {
        static const QRegularExpression purposePattern(QStringLiteral("^[a-z][a-z0-9_]{0,63}$"));
        const MultipartForm form = readForm(route.request);
        const auto purpose = form.part(QStringLiteral("purpose"));
        const QString purposeText =
            purpose ? QString::fromUtf8(purpose->data).trimmed() : QString();
        // A missing part gives an empty text, which the pattern refuses, so absent and malformed
        // purposes share one error. Spaces around the value were trimmed before: " avatar " counts
        // as "avatar".
        if (!purposePattern.match(purposeText).hasMatch())
            throw ApiError::invalidParameter(QStringLiteral("参数 purpose 缺失或无效"));
        const UploadedFile image = readImage(form);
        const QString assetId = m.world.media.add(route.auth().userId, purposeText, image.mimeType,
                                                  image.bytes, m.now());
        OrderedJson data = OrderedJson::object();
        data["url"] = toStdString(mediaUrl(m.origin(), assetId));
        data["asset_id"] = toStdString(assetId);
        return Reply::data(data);
    }

    // Unlike the general upload, this one fixes the purpose itself and returns the asset id as
    // `source_id`.
    Reply uploadPostSource(const RouteContext &route)
    {
        const UploadedFile image = readImage(readForm(route.request));
        // Stands after the image check and before the store: an invalid image does not use up a
        // scripted failure, and a failed upload leaves no asset. With a count of 2, two valid
        // uploads fail and the third is stored.
        if (m_failNextPostSources > 0) {
            --m_failNextPostSources;
            throw ApiError(500, 50000, QStringLiteral("图片上传失败，请重试"));
        }
        const QString assetId =
            m.world.media.add(route.auth().userId, QStringLiteral("post_source_image_v2"),
                              image.mimeType, image.bytes, m.now());
        OrderedJson data = OrderedJson::object();
        data["url"] = toStdString(mediaUrl(m.origin(), assetId));
        data["source_id"] = toStdString(assetId);
        return Reply::data(data);
    }

    // PUT /control/post-image-upload-failures {count: 0..100}: the next
    // `count` post source uploads are refused with 500 after their body was
    // read, so a composer's failed tile and its retry can be driven.
    Reply scriptUploadFailures(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const auto count = body.find("count");
        // The type is tested before the value is read, so a string or a fraction is refused
        // without a conversion.
        if (count == body.end() || !count->is_number_integer() || count->get<qint64>() < 0 ||
            count->get<qint64>() > 100)
            throw ApiError::invalidParameter(QStringLiteral("count 必须是 0 到 100 的整数"));
        // Replaces what is left of an earlier count instead of adding to it, so 0 ends the
        // failures.
        m_failNextPostSources = int(count->get<qint64>());
        OrderedJson data = OrderedJson::object();
        data["count"] = m_failNextPostSources;
        return Reply::data(data);
    }

    Reply image(const RouteContext &route)
    {
        static const QRegularExpression idPattern(QStringLiteral("^[0-9a-f]{32}$"));
        const QString assetId = route.params.value(0);
        // The pattern is the form of the ids `MediaStore::add` makes. Anything else is answered as
        // not found without a query.
        const auto asset =
            idPattern.match(assetId).hasMatch() ? m.world.media.find(assetId) : std::nullopt;
        if (!asset)
            throw ApiError::notFound(QStringLiteral("图片不存在"));
        // The type sent is the stored one, which for a painted asset may come from the painter.
        return Reply::bytes(asset->bytes, asset->mimeType.toLatin1());
    }

    // Checks run from the path inwards: type, number, existence, then ownership. Only when all
    // pass is the content deleted and the action recorded.
    Reply deleteOwnContent(const RouteContext &route)
    {
        const QString type = route.params.value(0);
        if (type != QLatin1String("post") && type != QLatin1String("comment"))
            throw ApiError::invalidParameter(QStringLiteral("内容类型无效"));
        // Refuses 0, signs and leading zeros. Nineteen digits can exceed the qint64 range, in
        // which case `toLongLong()` returns 0, a number the pattern itself does not admit.
        static const QRegularExpression idPattern(QStringLiteral("^[1-9][0-9]{0,18}$"));
        if (!idPattern.match(route.params.value(1)).hasMatch())
            throw ApiError::invalidParameter(QStringLiteral("路径中的编号无效"));
        const qint64 id = route.params.value(1).toLongLong();
        const qint64 userId = route.auth().userId;
        const ApiError gone = ApiError::notFound(QStringLiteral("内容不存在或已删除"));
        ContentWorld &content = m.world.content;
        if (type == QLatin1String("post")) {
            const auto post = content.posts.find(id);
            // Content already deleted counts as missing, so repeating a delete gives 404. As this
            // comes before the ownership test, other users also get 404 for it, not the forbidden
            // error.
            if (!post || post->status == QLatin1String("deleted"))
                throw gone;
            if (post->authorUserId != userId)
                throw forbidden(QStringLiteral("只能删除自己发布的内容"));
            content.posts.deleteByAuthor(id);
        } else {
            const auto comment = content.comments.find(id);
            if (!comment || comment->status == QLatin1String("deleted"))
                throw gone;
            if (comment->authorUserId != userId)
                throw forbidden(QStringLiteral("只能删除自己发布的内容"));
            content.comments.deleteByAuthor(id);
        }
        // Shown as processed by its author in the creators' content management.
        CreatorContentManagement(m.world.db())
            .recordAction(type, id, userId, m.now(), QStringLiteral("author_delete"), std::nullopt);
        OrderedJson data = OrderedJson::object();
        data["target_type"] = toStdString(type);
        data["target_id"] = id;
        data["deleted"] = true;
        return Reply::data(data);
    }

private:
    EndpointContext &m;
    // Lives in memory only, so a restart clears it.
    int m_failNextPostSources = 0;
};
} // namespace

void addMediaRoutes(Router &router, EndpointContext &context)
{
    // The handlers must share one object: with separate ones, the count set by the control route
    // would never reach the upload handler.
    auto routes = std::make_shared<MediaRoutes>(context);
    router.add("POST", QStringLiteral("/api/v1/media/images"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->uploadImage(r); });
    router.add("POST", QStringLiteral("/api/v2/post-images"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->uploadPostSource(r); });
    // Without this route nothing raises the failure counter, so post source uploads are not failed
    // on purpose.
    if (context.config.control) {
        router.add("PUT", QStringLiteral("/control/post-image-upload-failures"), Access::Public,
                   [routes](const RouteContext &r) { return routes->scriptUploadFailures(r); });
    }
    router.add("GET", QStringLiteral("/media/images/{asset}"), Access::Public,
               [routes](const RouteContext &r) { return routes->image(r); });
    router.add("DELETE", QStringLiteral("/api/v2/me/content/{type}/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->deleteOwnContent(r); });
}

} // namespace orvat::standin
