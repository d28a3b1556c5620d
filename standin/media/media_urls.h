#pragma once

#include <QString>

namespace orvat::standin {

// Where an uploaded image is served: origin + "/media/images/" + asset id.
inline QString mediaUrl(const QString &origin, const QString &assetId)
{
    return origin + QStringLiteral("/media/images/") + assetId;
}

} // namespace orvat::standin
