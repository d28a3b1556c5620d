/*
 * Turns a kind, a seed and a size into a short recipe text, and later turns that text back into a
 * picture. The add functions only hand the recipe to the media store; nothing is painted until
 * paintSeedRecipe gets the text, parses it, paints a landscape or a figure and encodes the result.
 * Positions are fractions of the picture's size and the random draws come from the seed alone, so
 * a photo and its thumbnail match.
 */
#include "seed_pictures.h"

#include "picture_encoding.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <algorithm>

namespace orvat::standin {

namespace {

// Must hold no space, since parse splits on spaces. Changing it makes parse refuse the recipes
// stored under the old tag.
const QString kRecipeTag = QStringLiteral("seed-picture/1");
constexpr int kMaxSide = 4096;

QString kindName(SeedPictureKind kind)
{
    switch (kind) {
    case SeedPictureKind::Photo:
        return QStringLiteral("photo");
    case SeedPictureKind::Cover:
        return QStringLiteral("cover");
    case SeedPictureKind::Avatar:
        return QStringLiteral("avatar");
    }
    return {};
}

std::optional<SeedPictureKind> kindNamed(const QString &name)
{
    // Compares against kindName, so both directions share one spelling. A new kind needs its place
    // in this list too, or its recipes will not parse.
    for (const SeedPictureKind kind :
         {SeedPictureKind::Photo, SeedPictureKind::Cover, SeedPictureKind::Avatar}) {
        if (kindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

struct Recipe
{
    SeedPictureKind kind = SeedPictureKind::Photo;
    int seed = 0;
    QSize size;

    // Photo, seed 7, 1080 by 810 becomes "seed-picture/1 photo 7 1080x810", the four parts that
    // parse takes apart again.
    QString text() const
    {
        return QStringLiteral("%1 %2 %3 %4x%5")
            .arg(kRecipeTag, kindName(kind))
            .arg(seed)
            .arg(size.width())
            .arg(size.height());
    }

    static std::optional<Recipe> parse(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char(' '));
        if (parts.size() != 4 || parts[0] != kRecipeTag)
            return std::nullopt;
        const auto kind = kindNamed(parts[1]);
        bool seedOk = false;
        const int seed = parts[2].toInt(&seedOk);
        const QStringList sides = parts[3].split(QLatin1Char('x'));
        if (!kind || !seedOk || sides.size() != 2)
            return std::nullopt;
        bool widthOk = false;
        bool heightOk = false;
        const QSize size(sides[0].toInt(&widthOk), sides[1].toInt(&heightOk));
        // The upper bound limits the memory a recipe can ask for: 4096 by 4096 at four bytes a
        // pixel is already 64 MiB.
        if (!widthOk || !heightOk || size.width() < 1 || size.height() < 1 ||
            size.width() > kMaxSide || size.height() > kMaxSide)
            return std::nullopt;
        return Recipe{*kind, seed, size};
    }
};

// A small deterministic generator: the same seed, the same picture.
class Dice
{
public:
    // The added constant gives seed 0 a non-zero start; a state of zero would stay zero through
    // the shifts and make each draw 0.
    explicit Dice(int seed)
        : m_state(quint32(seed) * 2654435761u + 0x9E3779B9u)
    {}
    // A number in [0, 1).
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return double(m_state % 10000) / 10000.0;
    }
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    quint32 m_state;
};

// A ridge across the picture from its left edge to its right, its crest
// around `level` (a fraction of the height from the top).
QPainterPath ridge(QSizeF size, double level, double roughness, Dice &dice)
{
    // Runs from the bottom left corner up to the crest, through seven curves and down the right
    // side, so the closed shape fills everything below the crest. A level of 0.45 with roughness
    // 0.08 keeps the crest between 37% and 53% of the height.
    QPainterPath path;
    const int points = 7;
    path.moveTo(0, size.height());
    for (int i = 0; i <= points; ++i) {
        const double x = size.width() * i / points;
        const double y = size.height() * (level + dice.between(-roughness, roughness));
        if (i == 0)
            path.lineTo(x, y);
        else {
            const double previous = size.width() * (i - 0.5) / points;
            path.quadTo(previous, size.height() * (level + dice.between(-roughness, roughness)), x,
                        y);
        }
    }
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

void paintLandscape(QPainter &painter, QSizeF size, int seed)
{
    Dice dice(seed);
    // Seed 9 gives hue 63, a dusk sky and, since 9 % 4 is 1, water.
    const int hue = (seed * 47) % 360;
    const bool dusk = seed % 3 == 0;
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(dusk ? (hue + 20) % 360 : 205, dusk ? 120 : 90, 235));
    // Adding 340 turns the hue back by 20 degrees without going below zero.
    sky.setColorAt(0.7, QColor::fromHsv(dusk ? (hue + 340) % 360 : 195, dusk ? 70 : 40, 250));
    painter.fillRect(QRectF(QPointF(), size), sky);

    const double side = std::min(size.width(), size.height());
    const QPointF sun(size.width() * dice.between(0.2, 0.8),
                      size.height() * dice.between(0.18, 0.4));
    // The gradient reaches zero alpha at the ellipse's own radius, so the glow has no visible rim.
    QRadialGradient glow(sun, side * 0.35);
    glow.setColorAt(0, QColor(255, 250, 225, 200));
    glow.setColorAt(1, QColor(255, 250, 225, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(sun, side * 0.35, side * 0.35);
    painter.setBrush(QColor(255, 248, 220, 235));
    painter.drawEllipse(sun, side * 0.07, side * 0.07);

    const double levels[] = {0.45, 0.58, 0.72};
    // Painted from the farthest ridge to the nearest: each is lower, darker and smoother, and
    // covers the foot of the one before.
    for (int layer = 0; layer < 3; ++layer) {
        const int value = 200 - layer * 55;
        painter.setBrush(QColor::fromHsv((hue + 90 + layer * 12) % 360, 70 + layer * 40, value));
        painter.drawPath(
            ridge(size, levels[layer] + dice.between(-0.05, 0.05), 0.08 - layer * 0.02, dice));
    }
    // Water below some of them, with the sun's light on it.
    if (seed % 4 == 1) {
        const QRectF water(0, size.height() * 0.82, size.width(), size.height() * 0.18);
        QLinearGradient lake(water.topLeft(), water.bottomLeft());
        lake.setColorAt(0, QColor::fromHsv(200, 90, 200));
        lake.setColorAt(1, QColor::fromHsv(210, 120, 140));
        painter.fillRect(water, lake);
        painter.setBrush(QColor(255, 250, 230, 90));
        painter.drawRect(QRectF(sun.x() - side * 0.05, water.top(), side * 0.1, water.height()));
    }
}

void paintAvatar(QPainter &painter, QSizeF size, int seed)
{
    // The hue is all the seed decides here, so seeds 0 and 360 give the same avatar.
    const int hue = (seed * 61) % 360;
    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, QColor::fromHsv(hue, 90, 240));
    background.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 140, 200));
    painter.fillRect(QRectF(QPointF(), size), background);
    const double side = std::min(size.width(), size.height());
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 215));
    // On a 400 by 400 avatar the head is a circle of radius 72 around y 160; the shoulders span y
    // 264 to 472, so the picture's edge cuts them off.
    painter.drawEllipse(QPointF(centre.x(), centre.y() - side * 0.1), side * 0.18, side * 0.18);
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(centre.x(), centre.y() + side * 0.42), side * 0.34, side * 0.26);
    painter.drawPath(shoulders);
}

} // namespace

std::optional<PaintedMedia> paintSeedRecipe(const QString &text)
{
    const auto recipe = Recipe::parse(text);
    if (!recipe)
        return std::nullopt;
    // The new image's pixels are uninitialised; both painters begin by filling the whole
    // rectangle, which must stay their first step.
    QImage image(recipe->size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (recipe->kind == SeedPictureKind::Avatar)
        paintAvatar(painter, QSizeF(recipe->size), recipe->seed);
    else
        paintLandscape(painter, QSizeF(recipe->size), recipe->seed);
    painter.end();
    return encodeJpegOrPng(image, 85);
}

SeedPicture addSeedPicture(MediaStore &media, qint64 ownerId, int seed, QSize size,
                           SeedPictureKind kind, qint64 now)
{
    const Recipe recipe{kind, seed, size};
    const QString assetId = media.addPainted(ownerId, QStringLiteral("post_source_image_v2"),
                                             QStringLiteral("image/jpeg"), recipe.text(), now);
    return {assetId, size.width(), size.height()};
}

QString addSeedThumbnail(MediaStore &media, qint64 ownerId, int seed, QSize size, qint64 now)
{
    // 1080 by 810 becomes 360 by 270, and 216 by 1080 becomes 72 by 360.
    const Recipe small{SeedPictureKind::Photo, seed,
                       size.scaled(kSeedThumbnailSide, kSeedThumbnailSide, Qt::KeepAspectRatio)};
    return media.addPainted(ownerId, QStringLiteral("post_thumbnail"), QStringLiteral("image/jpeg"),
                            small.text(), now);
}

} // namespace orvat::standin
