/*
 * Lays out the tiles from which a member picks an avatar frame or a profile theme. A grid is built
 * for one kind, creates its tiles once and afterwards moves them between cells as the width
 * changes the number of columns. State flows down through show(), which sets selection, usability
 * and enabling on the tiles; choices flow up as frameChosen or themeChosen. The tiles do not
 * settle the selection themselves, so the owner has to call show() again after a choice.
 */
#include "appearance_resource_grid.h"

#include "app/components/appearance/membership_artwork_cache.h"
#include "app/components/appearance/membership_framed_avatar.h"
#include "app/components/appearance/profile_theme_surface.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/appearance/membership_artwork.h"
#include "app/models/appearance/membership_resource_name.h"
#include "membership_editor_parts.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kGap = 8;
// From this width on, frames stand three to a row instead of two.
constexpr int kWideFrom = 440;
constexpr int kFrameArt = 72;
constexpr int kThemeArtHeight = 96;
constexpr int kTilePadding = 10;

const QString kThemeFolder = QStringLiteral("assets/images/optimized/membership_themes/v2/");

// Empty for "default" and for ids without a picture here; the tile then paints a plain art area.
QString selectionArtwork(const QString &themeId)
{
    if (themeId == QLatin1String("member_theme_01"))
        return kThemeFolder + QStringLiteral("selection_moss.webp");
    if (themeId == QLatin1String("member_theme_02"))
        return kThemeFolder + QStringLiteral("selection_sun.webp");
    if (themeId == QLatin1String("member_theme_03"))
        return kThemeFolder + QStringLiteral("selection_night.webp");
    return {};
}

} // namespace

AppearanceFrameTile::AppearanceFrameTile(const QString &frameId, int cell, QWidget *parent)
    : QWidget(parent)
    , m_id(frameId)
    , m_button(membershipTextButton(QString()))
{
    setObjectName(QStringLiteral("frame-choice-") + frameId);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(4);
    auto *backdrop = new AvatarSelectionBackdrop(cell);
    backdrop->setMinimumHeight(kFrameArt + 24);
    // A child of the backdrop but in no layout; the event filter below places it.
    auto *art = new MembershipFrameImage(backdrop);
    art->setFrameId(frameId);
    art->setObjectName(QStringLiteral("frame-artwork-") + frameId);
    column->addWidget(backdrop);
    auto *name = membershipLabel(membershipResourceName(frameId), 14, 600, OrvatColors::text);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    // The artwork stays centred in its backdrop whatever the tile's width.
    struct Centre : QObject
    {
        QWidget *art;
        explicit Centre(QWidget *a, QObject *p)
            : QObject(p)
            , art(a)
        {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The side is at most 88 and leaves 4 pixels of the height free. In a 200x96 backdrop
            // it is min(88, 92) = 88, placed at (56, 4).
            if (event->type() == QEvent::Resize) {
                auto *w = static_cast<QWidget *>(watched);
                const int side = std::min(kFrameArt + 16, w->height() - 4);
                art->setGeometry((w->width() - side) / 2, (w->height() - side) / 2, side, side);
            }
            // Returning false lets the backdrop handle its own resize as well.
            return false;
        }
    };
    // The backdrop owns the filter, so the two are destroyed together.
    backdrop->installEventFilter(new Centre(art, backdrop));
    connect(m_button, &QPushButton::clicked, this, [this] { emit chosen(m_id); });
}

// Hides QWidget::show() for callers that hold this type. Being selected outranks being usable in
// the button text, and an unusable frame keeps a working button, labelled as a preview, because
// enabling depends on `enabled` alone.
void AppearanceFrameTile::show(bool selected, bool usable, bool enabled)
{
    const QString name = membershipResourceName(m_id);
    m_button->setText(selected ? QStringLiteral("已选中")
                      : usable ? QStringLiteral("选择")
                               : QStringLiteral("预览"));
    // Built after setText(), since it reads the new button text back. The frame's name is added
    // because the same button text appears on many tiles.
    m_button->setAccessibleName(name + QStringLiteral("，") + m_button->text());
    m_button->setEnabled(enabled);
}

AppearanceThemeTile::AppearanceThemeTile(const QString &themeId, QWidget *parent)
    : QAbstractButton(parent)
    , m_id(themeId)
{
    setObjectName(QStringLiteral("theme-choice-") + themeId);
    // A click toggles the check by itself; the next show() sets it again from the selected theme.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(membershipResourceName(themeId));
    // The height stays at the size hint while the width follows the grid column.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(sizeHint().height());
    if (const QString art = selectionArtwork(themeId); !art.isEmpty()) {
        // Keyed for tests and readers of the widget tree; drawn by the tile.
        auto *preview = new QWidget(this);
        preview->setObjectName(QStringLiteral("theme-preview-") + themeId);
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        preview->hide();
    }
}

// There is room for one tag, so "not open yet" outranks "in use". The accessible name set in
// show() carries both.
QString AppearanceThemeTile::tagText() const
{
    if (!m_usable)
        return QStringLiteral("仅预览 · 暂未开放");
    if (m_effective)
        return QStringLiteral("当前使用");
    return {};
}

void AppearanceThemeTile::show(bool selected, bool effective, bool usable, bool enabled)
{
    m_effective = effective;
    m_usable = usable;
    // Emits toggled() at most, not clicked(), so updating the tiles cannot send out themeChosen
    // again.
    setChecked(selected);
    setEnabled(enabled);
    QString name = text();
    if (effective)
        name += QStringLiteral("，当前使用");
    if (!usable)
        name += QStringLiteral("，仅预览，暂未开放");
    setAccessibleName(name);
    // The tag depends on plain fields, and changing those does not repaint the tile.
    update();
}

// Wide enough for the longer of two fixed texts plus padding on both sides: a text of 56 gives 76.
// Longer names are elided when painted.
qreal AppearanceThemeTile::minimumTileWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return std::max(metrics.horizontalAdvance(QStringLiteral("默认主题")),
                    metrics.horizontalAdvance(QStringLiteral("当前使用"))) +
           2 * kTilePadding;
}

QSize AppearanceThemeTile::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Height for the art, two text lines and three paddings: with 20-pixel lines, 96 + 40 + 30 =
    // 166. paintEvent() uses the same constants, so the two have to change together.
    return {int(std::ceil(minimumTileWidth(font()))) + 40,
            kThemeArtHeight + 2 * metrics.height() + 3 * kTilePadding};
}

QSize AppearanceThemeTile::minimumSizeHint() const
{
    return {int(std::ceil(minimumTileWidth(font()))), sizeHint().height()};
}

void AppearanceThemeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel because the ring's 2-pixel pen is centred on the outline and would
    // otherwise be cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(box, 12, 12);
    painter.fillPath(outline, OrvatColors::surface);

    const QRect art(kTilePadding, kTilePadding, width() - 2 * kTilePadding, kThemeArtHeight);
    QPainterPath artClip;
    artClip.addRoundedRect(art, 8, 8);
    // The rounded clip applies to the art alone; restore() lifts it before the text and the ring
    // are drawn.
    painter.save();
    painter.setClipPath(artClip);
    painter.fillRect(art, OrvatColors::pageBackground);
    const QString selection = selectionArtwork(m_id);
    // The order matters: the theme's picture first, then the profile overlay on top. A theme
    // without a picture gets neither.
    for (const QString &path :
         {selection, selection.isEmpty()
                         ? QString()
                         : kThemeFolder + QStringLiteral("selection_profile_overlay.webp")}) {
        if (path.isEmpty())
            continue;
        // Stretched to the art area without keeping proportions. The result is null for an empty
        // area or a missing file and is skipped.
        const QPixmap pixmap =
            MembershipArtworkCache::scaled(path, art.size(), devicePixelRatioF());
        if (!pixmap.isNull())
            painter.drawPixmap(art.topLeft(), pixmap);
    }
    painter.restore();

    const QFontMetrics metrics(font());
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    painter.setFont(bold);
    painter.setPen(isEnabled() ? OrvatColors::text : OrvatColors::secondaryText);
    const int nameTop = art.bottom() + kTilePadding / 2;
    painter.drawText(QRect(kTilePadding, nameTop, art.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, art.width()));
    // The second line is left blank without a tag, so tiles keep the same height.
    if (const QString tag = tagText(); !tag.isEmpty()) {
        painter.setFont(font());
        painter.setPen(m_usable ? OrvatColors::brand : OrvatColors::secondaryText);
        painter.drawText(
            QRect(kTilePadding, nameTop + metrics.height(), art.width(), metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(tag, Qt::ElideRight, art.width()));
    }
    // Keyboard focus draws the same ring as selection. It comes last, over the fill and the art.
    const bool ring = isChecked() || hasFocus();
    painter.setPen(QPen(ring ? OrvatColors::brand : OrvatColors::outline, ring ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

AppearanceResourceGrid::AppearanceResourceGrid(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_column(new QVBoxLayout(this))
    , m_unconfirmed(membershipLabel(QStringLiteral("头像框状态尚未确认"), 14, 400,
                                    OrvatColors::secondaryText))
    , m_note(membershipLabel(QString(), 13, 400, OrvatColors::secondaryText))
    , m_tiles(new QWidget)
    , m_grid(new QGridLayout(m_tiles))
{
    setObjectName(kind == Kind::frames ? QStringLiteral("appearance-frame-grid")
                                       : QStringLiteral("appearance-theme-grid"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kGap);
    auto *unconfirmedCard = new MembershipCard;
    // show() reaches this card through the label's parentWidget(), so the label has to stay
    // directly inside it.
    unconfirmedCard->column()->addWidget(m_unconfirmed);
    m_column->addWidget(unconfirmedCard);
    m_column->addWidget(m_note);
    m_column->addWidget(m_tiles);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGap);
    if (kind == Kind::frames) {
        int cell = 0;
        for (const QString &id : MembershipFrameAssets::ids()) {
            // The frame's position in the id list also picks its backdrop cell, so reordering the
            // ids changes the backgrounds.
            auto *tile = new AppearanceFrameTile(id, cell++, m_tiles);
            connect(tile, &AppearanceFrameTile::chosen, this, &AppearanceResourceGrid::frameChosen);
            m_frames << tile;
        }
    } else {
        // Put in front by hand; show() also falls back to this id when no theme is selected.
        QStringList ids{QStringLiteral("default")};
        ids << MembershipThemeAssets::ids();
        for (const QString &id : ids) {
            auto *tile = new AppearanceThemeTile(id, m_tiles);
            // The id is captured by value, because the loop variable is gone by the time of a
            // click.
            connect(tile, &QAbstractButton::clicked, this, [this, id] { emit themeChosen(id); });
            m_themes << tile;
        }
    }
    unconfirmedCard->hide();
    m_note->hide();
    // Gives the tiles their cells before the first resize; resizeEvent() arranges them again for
    // the real width.
    arrange(width() > 0 ? width() : 600);
}

int AppearanceResourceGrid::columnsFor(int width) const
{
    if (m_kind == Kind::frames)
        return width >= kWideFrom ? 3 : 2;
    const qreal tile = AppearanceThemeTile::minimumTileWidth(font()) + 40;
    // One gap is added to the width because n tiles have n - 1 gaps between them. With tile 116
    // and gap 8, width 360 gives 368 / 124, so 2 columns, and width 500 gives 508 / 124, so 4. The
    // result stays within 1 to 4, even for a very narrow grid.
    return std::clamp(int((width + kGap) / (tile + kGap)), 1, 4);
}

void AppearanceResourceGrid::arrange(int width)
{
    const int columns = columnsFor(width);
    // Resizing within the same column count leaves the layout alone.
    if (columns == m_columns)
        return;
    m_columns = columns;
    QList<QWidget *> tiles;
    for (auto *t : m_frames)
        tiles << t;
    for (auto *t : m_themes)
        tiles << t;
    for (QWidget *tile : tiles)
        m_grid->removeWidget(tile);
    for (int i = 0; i < tiles.size(); ++i)
        m_grid->addWidget(tiles[i], i / columns, i % columns);
    // Runs over all four possible columns, because after a change from 4 to 2 the stretch left on
    // columns 2 and 3 would still take up space.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void AppearanceResourceGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

// Hides QWidget::show() for callers that hold this type. A missing snapshot means different things
// by kind: frames give way to the "not confirmed" card, while themes stay on view and count as
// usable.
void AppearanceResourceGrid::show(const std::optional<AppearanceSnapshot> &snapshot,
                                  const std::optional<QString> &selected,
                                  const std::optional<QString> &effectiveTheme, bool enabled)
{
    if (m_kind == Kind::frames) {
        m_unconfirmed->parentWidget()->setVisible(!snapshot);
        m_tiles->setVisible(snapshot.has_value());
        if (!snapshot) {
            m_note->hide();
            // The tiles are hidden at this point and keep their old state until a snapshot
            // arrives.
            return;
        }
        QString note;
        const std::optional<QString> effective = snapshot->effective.frameId;
        const bool anyUsable = std::any_of(m_frames.begin(), m_frames.end(), [&](auto *tile) {
            return snapshot->usable(tile->frameId());
        });
        // A worn frame that is no longer usable is reported first; the general note appears when
        // that does not apply and no frame is usable.
        if (effective && !snapshot->usable(effective))
            note = QStringLiteral("原头像框暂不可用，可预览或选择不佩戴。");
        else if (!anyUsable)
            note = QStringLiteral("仅预览，头像框暂未开放");
        m_note->setText(note);
        m_note->setVisible(!note.isEmpty());
        // An empty `selected` equals no id, so wearing no frame leaves all tiles unselected.
        for (AppearanceFrameTile *tile : m_frames)
            tile->show(selected == tile->frameId(), snapshot->usable(tile->frameId()), enabled);
        return;
    }
    const QString chosen = selected.value_or(QStringLiteral("default"));
    for (AppearanceThemeTile *tile : m_themes) {
        const bool usable = !snapshot || snapshot->usable(tile->themeId());
        // An empty `effectiveTheme` marks no tile as in use; unlike the selection, it does not
        // fall back to "default".
        const bool isEffective = effectiveTheme == tile->themeId();
        tile->show(chosen == tile->themeId(), isEffective, usable, enabled);
    }
}

} // namespace orvat
