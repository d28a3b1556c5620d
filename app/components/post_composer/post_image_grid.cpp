/*
 * Shows a ComposerImageQueue as wrapping tiles under a header with a count and a sort button. The
 * queue's signals drive it: a changed image list runs rebuild, a change of picking or editing runs
 * refreshState, and progress goes to the tile with the same id. Taps travel the other way,
 * removal, retry and picking as calls on the queue, sorting and previews as signals to the owner.
 * Tiles are reused by position, so a tile may show another image after a rebuild and its id has to
 * be read when needed.
 */
#include "post_image_grid.h"

#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "framework/async/spawn.h"
#include "post_image_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int baseSide = 104;
constexpr int spacing = 8;

} // namespace

PostImageGrid::PostImageGrid(ComposerImageQueue *queue, QWidget *parent)
    : QWidget(parent)
    , m_queue(queue)
{
    setObjectName(QStringLiteral("post-image-grid"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_header = new OrvatLabel;
    m_header->setObjectName(QStringLiteral("post-image-count"));
    m_header->setFont(orvatFont(13));
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_header->setPalette(palette);
    headerRow->addWidget(m_header, 1);
    m_sort = new QPushButton(QStringLiteral("排序"));
    m_sort->setObjectName(QStringLiteral("post-image-sort-button"));
    OrvatTheme::applyButtonVariant(m_sort, OrvatButtonVariant::Text);
    connect(m_sort, &QPushButton::clicked, this, &PostImageGrid::sortRequested);
    headerRow->addWidget(m_sort);
    column->addLayout(headerRow);

    m_tilesArea = new QWidget;
    m_layout = new WrapLayout(spacing, spacing, m_tilesArea);
    m_layout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tilesArea);
    m_add = new PostImageAddTile;
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // The QPointer turns null if the queue is destroyed before the grid, so each use of
        // m_queue tests it.
        if (m_queue)
            spawn(m_queue->pickImages(), QStringLiteral("composer.pick"));
    });
    m_layout->addWidget(m_add);

    if (queue) {
        connect(queue, &ComposerImageQueue::imagesChanged, this, &PostImageGrid::rebuild);
        connect(queue, &ComposerImageQueue::pickingChanged, this, &PostImageGrid::refreshState);
        connect(queue, &ComposerImageQueue::editableChanged, this, &PostImageGrid::refreshState);
        connect(queue, &ComposerImageQueue::imageProgressChanged, this,
                &PostImageGrid::showProgress);
    }
    // Shows the images the queue already holds. It comes last because it touches the header, both
    // buttons and the layout.
    rebuild();
}

PostImageGrid::~PostImageGrid() = default;

QList<PostImageTile *> PostImageGrid::tiles() const
{
    return m_tiles;
}

int PostImageGrid::tileSide() const
{
    // Tiles grow with the text but never shrink below the base: a scale of 1.5 asks for 156, a
    // scale of 0.8 still for 104.
    const qreal textScale = orvatFont(12).pixelSize() / 12.0;
    const int wanted = int(std::round(baseSide * std::max<qreal>(1.0, textScale)));
    const int available = m_tilesArea->width() > 0 ? m_tilesArea->width() : wanted;
    // Narrower than one tile: the tile shrinks to the width rather than clip.
    if (available < baseSide)
        return std::max(48, available);
    // Widths below 104 have returned above, so the lower bound never exceeds the upper one, as
    // std::clamp requires.
    return std::clamp(wanted, baseSide, available);
}

void PostImageGrid::setPreviewUrls(QStringList urls)
{
    if (urls == m_previewUrls)
        return;
    m_previewUrls = std::move(urls);
    rebuild();
}

void PostImageGrid::setActionsEnabled(bool enabled)
{
    if (enabled == m_actionsEnabled)
        return;
    m_actionsEnabled = enabled;
    refreshState();
}

void PostImageGrid::rebuild()
{
    const QList<ComposerImage> images = m_queue ? m_queue->images() : QList<ComposerImage>();
    // Tiles are kept and refilled: at most nine plus the add tile exist.
    while (m_tiles.size() > images.size()) {
        // deleteLater keeps the tile alive until control is back in the event loop, which matters
        // when the rebuild was reached from one of the tile's own signals.
        PostImageTile *tile = m_tiles.takeLast();
        m_layout->removeWidget(tile);
        tile->deleteLater();
    }
    while (m_tiles.size() < images.size()) {
        auto *tile = new PostImageTile(m_tilesArea);
        // The id arrives with the signal, so a connection made once stays right when the tile is
        // refilled with another image.
        connect(tile, &PostImageTile::removeRequested, this, [this](int id) {
            if (m_queue && m_actionsEnabled)
                m_queue->deleteImage(id);
        });
        connect(tile, &PostImageTile::retryRequested, this, [this](int id) {
            if (m_queue && m_actionsEnabled)
                m_queue->retryImageUpload(id);
        });
        connect(tile, &PostImageTile::previewTapped, this, [this](int id) {
            // The id is turned into the tile's present position, which is also the index into the
            // preview addresses.
            for (qsizetype i = 0; i < m_tiles.size(); ++i) {
                if (m_tiles.at(i)->imageId() == id)
                    emit previewOpened(int(i), m_previewUrls);
            }
        });
        // The add tile is taken out and put back after the new tile, so it stays last in the
        // layout.
        m_layout->removeWidget(m_add);
        m_layout->addWidget(tile);
        m_layout->addWidget(m_add);
        m_tiles.append(tile);
    }
    const int side = tileSide();
    // Both lists now have the same length. The preview list may be shorter, and tiles past its end
    // get an empty address.
    for (qsizetype i = 0; i < images.size(); ++i) {
        PostImageTile *tile = m_tiles.at(i);
        tile->setSide(side);
        tile->setImage(images.at(i), int(i));
        tile->setPreviewUrl(i < m_previewUrls.size() ? m_previewUrls.at(i) : QString());
    }
    m_add->setSide(side);
    m_header->setText(QStringLiteral("已选择 ") + QString::number(images.size()) +
                      QStringLiteral(" 张图片，最多 9 张"));
    m_header->setAccessibleName(m_header->text());
    m_add->setVisible(images.size() < ComposerImageQueue::maxImages);
    m_sort->setVisible(images.size() >= 2);
    // Tiles created above have not been given the enabled state yet.
    refreshState();
    m_layout->invalidate();
    m_tilesArea->updateGeometry();
}

void PostImageGrid::refreshState()
{
    // Tiles, add tile and sort button share one condition, so picking images or a lock on either
    // side disables them together.
    const bool enabled = m_actionsEnabled && m_queue && m_queue->canEdit() && !m_queue->isPicking();
    for (PostImageTile *tile : std::as_const(m_tiles))
        tile->setActionsEnabled(enabled);
    m_add->setEnabled(enabled);
    m_sort->setEnabled(enabled);
}

void PostImageGrid::showProgress(int id, double progress)
{
    // An id without a tile, such as that of an image just removed, changes nothing.
    for (PostImageTile *tile : std::as_const(m_tiles)) {
        if (tile->imageId() == id)
            tile->setProgress(progress);
    }
}

void PostImageGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes only the sides, so the tiles are resized without being refilled.
    const int side = tileSide();
    for (PostImageTile *tile : std::as_const(m_tiles))
        tile->setSide(side);
    m_add->setSide(side);
}

void PostImageGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tile side follows the text size, so it has to be worked out again.
    if (event->type() == QEvent::FontChange)
        rebuild();
}

} // namespace orvat
