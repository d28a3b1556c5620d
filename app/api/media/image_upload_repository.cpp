/*
 * Sends one image as a multipart form and turns the reply into an UploadedImage. The purpose
 * decides the route: it picks the path, whether a "purpose" field is sent and which reply key
 * holds the asset id. The reply is decoded by a callback given to the client, which insists on an
 * HTTP(S) address or, without one, an asset id.
 */
#include "image_upload_repository.h"

#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvat {

namespace {
// "type/subtype" with optional parameters, without control characters.
QByteArray parseMediaType(const QString &raw)
{
    // Parameters are lower-cased along with the type, so "Image/PNG; Q=A" becomes "image/png;
    // q=a".
    const QString type = raw.trimmed().toLower();
    static const QRegularExpression mediaType(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-z0-9!#$&^_.+-]+/[a-z0-9!#$&^_.+-]+( *;[\\x{20}-\\x{7E}]*)?")));
    if (!mediaType.match(type).hasMatch())
        throw FormatException(QStringLiteral("Invalid media type: ") + type);
    // Lossless, as the pattern admits printable ASCII alone.
    return type.toLatin1();
}

// Null and missing both give nullopt, while a blank text gives an empty string, so callers have to
// check for both.
std::optional<QString> trimmedText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it).trimmed();
}

UploadedImage decodeUpload(const nlohmann::json &data, bool postSource)
{
    const auto &object = ApiDecoders::object(data);
    UploadedImage image;
    image.url = trimmedText(object, "url").value_or(QString());
    image.assetId = trimmedText(object, postSource ? "source_id" : "asset_id");
    // An address that is present must be valid even when an asset id came with it. So an
    // "asset_id" of "7" without a URL passes, while a URL of "/a.png" fails for lack of a scheme.
    if (!image.url.isEmpty()) {
        const QUrl url(image.url, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty())
            throw FormatException(QStringLiteral("图片上传响应缺少有效 HTTP(S) 地址"));
    } else if (!image.assetId || image.assetId->isEmpty()) {
        throw FormatException(QStringLiteral("图片上传响应缺少地址或资产标识"));
    }
    return image;
}
} // namespace

NetworkImageUploadRepository::NetworkImageUploadRepository(NetworkClient client)
    : m_client(std::move(client))
{}

QCoro::Task<UploadedImage>
NetworkImageUploadRepository::uploadImage(QByteArray bytes, QString fileName, QString mimeType,
                                          QString purpose, ImageUploadArgs args)
{
    // Parsed ahead of building the form, so a bad type fails before a request; the exception
    // reaches the caller when the task is awaited.
    const QByteArray contentType = parseMediaType(mimeType);
    const bool postSource = purpose == postSourcePurpose();
    const QString path = postSource
                             ? contentPolicyEndpoint(m_client, QStringLiteral("/post-images"))
                             : QStringLiteral("/media/images");
    FormData form;
    if (!postSource)
        form.addField(QStringLiteral("purpose"), purpose.trimmed());
    form.addFile(QStringLiteral("file"), {std::move(bytes), fileName, contentType});

    RequestArgs request;
    request.cancelToken = std::move(args.cancelToken);
    request.onSendProgress = std::move(args.onSendProgress);
    // Nothing of this repository is touched once the upload is under way.
    auto decode = [postSource](const nlohmann::json &data) {
        return decodeUpload(data, postSource);
    };
    co_return co_await m_client.upload(path, std::move(form), std::move(decode),
                                       std::move(request));
}

std::shared_ptr<ImageUploadRepository> makeImageUploadRepository(Ref &ref)
{
    // The repository holds its own copy of the client, not the provider's pointer.
    return std::make_shared<NetworkImageUploadRepository>(*ref.watch(networkClientProvider));
}

} // namespace orvat
