/*
 * Paints demo pictures from a seed, encodes them and hands them to the media store.
 * paintSeedPicture goes through paint, drawCaption and encode; addSeedThumbnail reads a stored
 * asset back, scales it and encodes it the same way. Both keep their encoded results in a static
 * hash for the life of the process. The hashes have no lock, so neither function may run on two
 * threads at once.
 */
#include "seed_pictures.h"

#include "store/media_store.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvat::standin {

namespace {
// A 3×5 dot font: painting text through QFont would want a GUI application
// and installed fonts, which the stand-in has neither of.
const char *glyph(QChar c)
{
    switch (c.unicode()) {
    case '0':
        return "111101101101111";
    case '1':
        return "010110010010111";
    case '2':
        return "111001111100111";
    case '3':
        return "111001111001111";
    case '4':
        return "101101111001001";
    case '5':
        return "111100111001111";
    case '6':
        return "111100111101111";
    case '7':
        return "111001010010010";
    case '8':
        return "111101111101111";
    case '9':
        return "111101111001111";
    case '#':
        return "101111101111101";
    case '/':
        return "001001010100100";
    case 'X':
        return "101101010101101";
    // Null makes drawCaption draw nothing but still move on, so a blank or unsupported character
    // leaves a gap one character wide.
    default:
        return nullptr;
    }
}

void drawCaption(QPainter &painter, const QString &caption, QPoint origin, int dot)
{
    int x = origin.x();
    for (QChar c : caption) {
        // Upper-casing lets a lowercase "x" use the "X" glyph.
        if (const char *bits = glyph(c.toUpper())) {
            for (int i = 0; i < 15; ++i) {
                // Cell i lies in column i % 3 and row i / 3: i = 7 is the middle dot of the third
                // row.
                if (bits[i] == '1')
                    painter.fillRect(x + (i % 3) * dot, origin.y() + (i / 3) * dot, dot, dot,
                                     Qt::white);
            }
        }
        // Three dots of glyph and one of spacing.
        x += 4 * dot;
    }
}

struct Encoded
{
    QByteArray bytes;
    QString mimeType;
};

// Declared ahead because paint ends by calling it.
Encoded encode(const QImage &image);

Encoded paint(int seed, QSize size, const QString &caption)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Neighbouring seeds lie 47 degrees apart and a hue repeats only after 360 seeds; seed 10
    // gives 470 % 360 = 110. The seed should not be negative, as the remainder would be negative
    // too.
    const int hue = (seed * 47) % 360;
    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, QColor::fromHsv(hue, 120, 235));
    background.setColorAt(1, QColor::fromHsv((hue + 70) % 360, 170, 150));
    painter.fillRect(image.rect(), background);

    const int side = std::min(size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 250, 150));
    // seed % 3 puts the centre at one, two or three quarters of the width.
    painter.drawEllipse(QPoint(size.width() * (1 + seed % 3) / 4, size.height() / 3), side / 3,
                        side / 3);
    painter.setBrush(QColor::fromHsv((hue + 120) % 360, 140, 210, 130));
    painter.drawRoundedRect(
        QRect(size.width() / 5, size.height() / 2, size.width() / 2, size.height() / 4), side / 12,
        side / 12);
    QPainterPath mountain;
    mountain.moveTo(0, size.height());
    // The peak lies between 2/8 and 6/8 of the width, as seed % 5 + 2 runs from 2 to 6.
    mountain.lineTo(size.width() * (seed % 5 + 2) / 8.0, size.height() * 0.55);
    mountain.lineTo(size.width(), size.height());
    mountain.closeSubpath();
    painter.setBrush(QColor::fromHsv((hue + 240) % 360, 110, 120, 170));
    painter.drawPath(mountain);

    // The dot grows with the picture but is at least 2 pixels: a shorter side of 600 gives 10, one
    // of 100 gives 2. The band's seven dots hold the five glyph rows with one dot free above and
    // below.
    const int dot = std::max(2, side / 60);
    const int band = 7 * dot;
    painter.fillRect(0, size.height() - band, size.width(), band, QColor(0, 0, 0, 110));
    drawCaption(painter, caption, QPoint(dot * 2, size.height() - band + dot), dot);
    painter.end();
    return encode(image);
}
Encoded encode(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString mimeType = QStringLiteral("image/jpeg");
    if (!image.save(&buffer, "JPEG", 70)) {
        // A failed JPEG attempt may have written something, so the buffer is emptied and rewound
        // before PNG is tried. The MIME type changes with it, so that it matches the bytes.
        bytes.clear();
        buffer.seek(0);
        image.save(&buffer, "PNG");
        mimeType = QStringLiteral("image/png");
    }
    return {bytes, mimeType};
}
} // namespace

SeedPicture paintSeedPicture(MediaStore &media, qint64 ownerId, int seed, QSize size,
                             const QString &caption, qint64 now)
{
    // Painting is most of a seed's time; a process that seeds again (a test
    // run) reuses what it painted.
    static QHash<QString, Encoded> painted;
    // Holds every input of paint; a new input must be added here, or calls that differ in it would
    // share a picture. Owner and time stay out because they do not affect the pixels. Seed 3 at
    // 800 by 600 with caption "#3" gives "3/800x600/#3".
    const QString key =
        QStringLiteral("%1/%2x%3/%4").arg(seed).arg(size.width()).arg(size.height()).arg(caption);
    auto found = painted.constFind(key);
    if (found == painted.constEnd())
        found = painted.insert(key, paint(seed, size, caption));
    // Runs on a cache hit too: only the painting is saved, and the store is still given an asset
    // for this owner.
    const QString assetId = media.add(ownerId, QStringLiteral("post_source_image_v2"),
                                      found->mimeType, found->bytes, now);
    return {assetId, size.width(), size.height()};
}

QString addSeedThumbnail(MediaStore &media, const QString &assetId, qint64 now)
{
    const auto picture = media.find(assetId);
    if (!picture)
        return {};
    // Keyed by the picture's bytes: a process that seeds again scales nothing twice.
    static QHash<QByteArray, Encoded> scaled;
    auto found = scaled.constFind(picture->bytes);
    if (found == scaled.constEnd()) {
        const QImage image = QImage::fromData(picture->bytes);
        if (image.isNull())
            return {};
        // 800 by 600 becomes 160 by 120. A picture smaller than the limit is enlarged to it.
        found = scaled.insert(picture->bytes,
                              encode(image.scaled(kSeedThumbnailSide, kSeedThumbnailSide,
                                                  Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return media.add(picture->ownerId, QStringLiteral("post_thumbnail"), found->mimeType,
                     found->bytes, now);
}

} // namespace orvat::standin
