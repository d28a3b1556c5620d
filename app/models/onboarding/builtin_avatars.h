#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::BuiltinAvatars {

// The twelve avatars shipped with the application, in their fixed order.
const QStringList &ids();
bool contains(const QString &id);
// "assets/images/avatar/<id>.webp".
QString assetPath(const QString &id);
inline QString mimeType()
{
    return QStringLiteral("image/webp");
}
inline QString fileName(const QString &id)
{
    return id + QStringLiteral(".webp");
}

} // namespace orvat::BuiltinAvatars
