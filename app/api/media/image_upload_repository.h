#pragma once

#include "app/api/client/network_client.h"
#include "framework/state/provider.h"
#include "uploaded_image.h"

#include <memory>

namespace orvat {

struct ImageUploadArgs
{
    std::optional<CancellationToken> cancelToken;
    SendProgress onSendProgress;
};

// Uploads one image for a purpose ("avatar", "post_source_image_v2", …).
class ImageUploadRepository
{
public:
    virtual ~ImageUploadRepository() = default;
    virtual QCoro::Task<UploadedImage> uploadImage(QByteArray bytes, QString fileName,
                                                   QString mimeType, QString purpose,
                                                   ImageUploadArgs args = {}) = 0;
};

// Post source images go to "/post-images" on the second interface version,
// every other purpose to "/media/images" with a "purpose" field.
class NetworkImageUploadRepository final : public ImageUploadRepository
{
public:
    explicit NetworkImageUploadRepository(NetworkClient client);

    // Fails with FormatException for a MIME type that does not parse, and with
    // ApiException for everything the REST client reports.
    QCoro::Task<UploadedImage> uploadImage(QByteArray bytes, QString fileName, QString mimeType,
                                           QString purpose, ImageUploadArgs args = {}) override;

    static QString postSourcePurpose() { return QStringLiteral("post_source_image_v2"); }

private:
    NetworkClient m_client;
};

std::shared_ptr<ImageUploadRepository> makeImageUploadRepository(Ref &ref);
inline const Provider<std::shared_ptr<ImageUploadRepository>>
    imageUploadRepositoryProvider(makeImageUploadRepository);

} // namespace orvat
