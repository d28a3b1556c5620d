#pragma once

#include "app/services/media/image_request.h"

#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace orvat {

class NetworkImageLoader;

// What an avatar of the messaging lists is drawn from.
struct MessagesAvatar
{
    QString imageUrl;
    // Shown while there is no image.
    QString letter;
    bool group = false;
};

// Draws `avatar` into `box`: the image when the loader holds it decoded,
// else the letter (a group without a picture shows the group mark). Returns
// the image request still to load, if any, so the view can ask for it once.
std::optional<ImageRequest> paintMessagesAvatar(QPainter &painter, const QRectF &box,
                                                const MessagesAvatar &avatar,
                                                const NetworkImageLoader *loader);

} // namespace orvat
