#pragma once

#include "app/models/share/share_link.h"
#include "app/services/media/image_request.h"
#include "qr_module_matrix.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

namespace orvat {

// The poster is laid out once at this logical size; the preview scales it
// down and the PNG is painted at three times it.
inline constexpr QSize kSharePosterSize{360, 480};
inline constexpr int kSharePosterPngScale = 3;

// The colours and label of one target type; "post" for any unknown type.
struct SharePosterTheme
{
    QString label;
    QColor base;
    QColor accent;
    QColor pageStart;
    QColor pageEnd;
    QColor placeholderStart;
    QColor placeholderEnd;

    static SharePosterTheme forType(const QString &targetType);
};

// What the hero area shows.
enum class SharePosterHero {
    Placeholder, // no image, or a restricted link
    Portrait,    // a creator: a circle of the avatar (or the image)
    Cover,       // the image covering the area
};

SharePosterHero sharePosterHero(const ShareLink &link);
// The image the hero loads, with its decode bound; empty source for the placeholder.
ImageRequest sharePosterHeroRequest(const ShareLink &link);
// "创作者", "社区" or "一条动态".
QString sharePosterPlaceholderWord(const QString &targetType);
// The counts of the type that the presentation carries, e.g. "12 粉丝  ·  3 内容";
// empty when it carries none of them.
QString sharePosterMetricSummary(const ShareLink &link);

// Everything one poster paints.
struct SharePosterContent
{
    ShareLink link;
    QImage hero;       // null: the placeholder, or the hero's background alone while loading
    QrModuleMatrix qr; // of link.shareUrl

    static SharePosterContent of(const ShareLink &link, QImage hero = {});
};

// Where the parts of the poster sit, in poster coordinates.
struct SharePosterLayout
{
    QRectF hero;
    QRectF title;
    QRectF summary; // empty when there is no summary
    QRectF metrics; // empty when there is no metric line
    QRectF author;
    QRectF qr; // the white square
    QRectF caption;

    static SharePosterLayout of(const ShareLink &link);
};

// Paints the poster into the 360 x 480 rectangle at the painter's origin, with
// fixed pixel fonts: the painter's transform alone scales it.
void paintSharePoster(QPainter &painter, const SharePosterContent &content);

} // namespace orvat
