/*
 * Gives callers the URL or asset id they depend on, failing when it is blank.
 */
#include "uploaded_image.h"

#include "app/core/errors/format_exception.h"

namespace orvat {

QString UploadedImage::requireUrl() const
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("公开图片上传响应缺少地址"));
    return trimmed;
}

QString UploadedImage::requireAssetId() const
{
    // A missing id and a blank one are treated alike.
    const QString trimmed = assetId.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("受控图片上传响应缺少资产标识"));
    return trimmed;
}

} // namespace orvat
