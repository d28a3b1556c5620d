/*
 * Paints a profile background in layers: the surface colour, the theme artwork, then the child
 * widget. setTheme() looks up the artwork path and passes it to the artwork layer, which scales
 * through the shared cache when it paints; resizeEvent() keeps both layers at the full surface
 * size. A separate backdrop widget cuts one cell from a sprite sheet and keeps the scaled result.
 */
#include "profile_theme_surface.h"

#include "app/constants/orvat_colors.h"
#include "app/models/appearance/membership_artwork.h"
#include "decorative_accessible.h"
#include "membership_artwork_cache.h"

#include <QPainter>
#include <cmath>

namespace orvat {

namespace {

// The theme's artwork at the surface's width, its top-right corner on the
// surface's.
class ThemeArtwork final : public QWidget
{
public:
    explicit ThemeArtwork(QWidget *parent)
        : QWidget(parent)
    {
        markDecorative(this);
    }

    QString path;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage source = MembershipArtworkCache::source(path);
        if (source.isNull() || width() <= 0)
            return;
        // Keeps the proportions at the widget's width: a 1200x900 source at width 400 gives height
        // 300. A fraction rounds up, and whatever reaches below the widget is clipped.
        const int height =
            int(std::ceil(double(source.height()) * width() / std::max(1, source.width())));
        const QPixmap pixmap =
            MembershipArtworkCache::scaled(path, QSize(width(), height), devicePixelRatioF());
        QPainter painter(this);
        painter.drawPixmap(0, 0, pixmap);
    }
};

} // namespace

ProfileThemeSurface::ProfileThemeSurface(const QString &themeId, bool preview, QWidget *child,
                                         QWidget *parent)
    : QWidget(parent)
    , m_artwork(new ThemeArtwork(this))
    , m_child(child)
{
    if (m_child) {
        m_child->setParent(this);
        // setParent() hides the child, so it is shown again.
        m_child->show();
    }
    setTheme(themeId, preview);
}

void ProfileThemeSurface::setTheme(const QString &themeId, bool preview)
{
    m_themeId = themeId;
    m_preview = preview;
    // The member is typed QWidget because ThemeArtwork is local to this file; the constructor
    // creates no other type, which makes the cast valid.
    auto *artwork = static_cast<ThemeArtwork *>(m_artwork);
    const std::optional<QString> path = MembershipThemeAssets::path(themeId);
    artwork->path = path.value_or(QString());
    artwork->setObjectName(preview ? QStringLiteral("theme-preview-") + themeId
                                   : QStringLiteral("membership-effective-theme"));
    artwork->setVisible(path.has_value());
    artwork->update();
}

void ProfileThemeSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
}

void ProfileThemeSurface::resizeEvent(QResizeEvent *)
{
    m_artwork->setGeometry(rect());
    // Stacking is restored on each resize, so the artwork stays beneath the child.
    m_artwork->lower();
    if (m_child)
        m_child->setGeometry(rect());
}

// The index counts cells row by row and has to be 0 to 7 for the two columns and four rows.
AvatarSelectionBackdrop::AvatarSelectionBackdrop(int cellIndex, QWidget *parent)
    : QWidget(parent)
    , m_cell(cellIndex)
{
    markDecorative(this);
}

void AvatarSelectionBackdrop::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // Compared in device pixels, so a resize or a move to a screen with another pixel ratio cuts
    // the tile afresh; other repaints reuse it.
    if (m_tile.isNull() || m_tile.size() != pixels) {
        // The cell is cut from the sheet before it is scaled: scaling the
        // whole sheet blends the next cell's edge into this one (a seam).
        const QImage sheet = MembershipArtworkCache::source(QStringLiteral(
            "assets/images/optimized/membership_frames/v2/selection_backdrops.webp"));
        if (sheet.isNull() || pixels.isEmpty())
            return;
        // For cell 5 of an 800x1600 sheet: column 1, row 2, so the cut starts at (400, 800) and is
        // 400x400.
        const QRect cell((m_cell % 2) * sheet.width() / 2, (m_cell / 2) * sheet.height() / 4,
                         sheet.width() / 2, sheet.height() / 4);
        m_tile = QPixmap::fromImage(sheet.copy(cell).scaled(pixels, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
        m_tile.setDevicePixelRatio(dpr);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_tile);
}

} // namespace orvat
