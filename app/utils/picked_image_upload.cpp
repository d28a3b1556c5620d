/*
 * Settles the type and the file name for an upload. The type comes first, because the name's
 * fallback extension is chosen from it.
 */
#include "picked_image_upload.h"

#include <QStringList>

namespace orvat {

std::optional<QString> pickedImageUploadMimeType(const QString &pickedMimeType,
                                                 const QString &pickedName)
{
    static const QStringList accepted{QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                      QStringLiteral("image/webp")};
    const QString declared = pickedMimeType.trimmed().toLower();
    if (accepted.contains(declared))
        return declared;
    // Reached when the declared type is empty or not accepted, so "application/octet-stream" with
    // "A.PNG" still gives "image/png".
    const QString name = pickedName.trimmed().toLower();
    if (name.endsWith(QStringLiteral(".jpg")) || name.endsWith(QStringLiteral(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (name.endsWith(QStringLiteral(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QStringLiteral(".webp")))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QString pickedImageUploadName(const QString &pickedName, const QString &mimeType,
                              const QString &stem)
{
    const QString name = pickedName.trimmed();
    if (!name.isEmpty() && name.contains(QLatin1Char('.')))
        return name;
    // The comparison is exact: "IMAGE/PNG" would end up as "jpg". Pass the lower-case type that
    // pickedImageUploadMimeType returns.
    const QString extension = mimeType == QStringLiteral("image/png")    ? QStringLiteral("png")
                              : mimeType == QStringLiteral("image/webp") ? QStringLiteral("webp")
                                                                         : QStringLiteral("jpg");
    return stem + QLatin1Char('.') + extension;
}

} // namespace orvat
