/*
 * Shows found pictures as tiles grouped under day headings and places them by hand instead of with
 * a Qt layout. `setDays` compares the new days with the tiles it holds, reuses those it can,
 * deletes the rest and then calls `relayout`, which also runs on a resize. The two share m_order,
 * the ids in display order, and m_dayCounts, the number of tiles per day, so both must be rebuilt
 * together before a relayout.
 */
#include "message_search_image_grid.h"

#include "app/components/common/image/orvat_thumbnail_image.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/image_urls.h"
#include "message_search_result_list.h"

#include <QLabel>
#include <QScrollBar>

namespace orvat {

MessageSearchImageGrid::MessageSearchImageGrid(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("message-search-images"));
    setAccessibleName(QStringLiteral("图片"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size `relayout` gives it; with this on, the scroll area would resize
    // it.
    setWidgetResizable(false);
    for (QWidget *area : {static_cast<QWidget *>(m_content), viewport()}) {
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, OrvatColors::surface);
        area->setPalette(palette);
        area->setAutoFillBackground(true);
    }
    setWidget(m_content);
    connectScrollNearEnd(verticalScrollBar(), nearEndDistance, [this] { emit nearEnd(); });
}

MessageSearchImageGrid::~MessageSearchImageGrid() = default;

OrvatImagePreview *MessageSearchImageGrid::makeTile(const ImMessage &message)
{
    const ImImageContent image = message.image.value_or(ImImageContent{});
    auto *thumbnail = new OrvatThumbnailImage(image.thumbnailUrl.value_or(QString()).trimmed(),
                                              image.url.value_or(QString()).trimmed());
    thumbnail->setFit(ImageFit::Cover);
    // The full-size view prefers the original and falls back to the thumbnail when the original's
    // URL is blank.
    const QString full = firstNonBlankImageUrl(
        {image.url.value_or(QString()), image.thumbnailUrl.value_or(QString())});
    auto *tile = new OrvatImagePreview(full, thumbnail, m_content);
    tile->setObjectName(QStringLiteral("search-image-") + message.providerMessageId);
    tile->setAccessibleName(m_describe ? m_describe(message) : QStringLiteral("图片"));
    tile->setFocusPolicy(Qt::StrongFocus);
    return tile;
}

void MessageSearchImageGrid::setDays(const QList<MessageSearchDay> &days)
{
    QHash<QString, Tile> kept;
    m_order.clear();
    m_dayCounts.clear();
    for (const MessageSearchDay &day : days) {
        int count = 0;
        for (const ImMessagePtr &message : day.messages) {
            const QString id = message->providerMessageId;
            // An id already placed is skipped, so its first appearance wins. A message the permit
            // refuses leaves its old tile in m_tiles, to be deleted below.
            if (kept.contains(id) || (m_permit && !m_permit(*message)))
                continue;
            Tile tile = m_tiles.take(id);
            // A tile is reused when its widget still lives and the picture is unchanged. For a new
            // id the pointer is null, and deleting null does nothing.
            if (!tile.widget || !tile.message || tile.message->image != message->image) {
                delete tile.widget.data();
                tile.widget = makeTile(*message);
            } else if (m_describe) {
                tile.widget->setAccessibleName(m_describe(*message));
            }
            tile.message = message;
            kept.insert(id, tile);
            m_order.append(id);
            ++count;
        }
        // A zero is stored as well, since m_dayCounts, `days` and m_headings share one index.
        m_dayCounts.append(count);
    }
    // `take` removed the reused entries, so what is left in m_tiles is no longer shown.
    for (const Tile &gone : std::as_const(m_tiles))
        delete gone.widget.data();
    m_tiles = std::move(kept);

    while (m_headings.size() > days.size())
        delete m_headings.takeLast();
    while (m_headings.size() < days.size()) {
        auto *heading = new OrvatLabel(m_content);
        heading->setFont(orvatFont(13, 600));
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        heading->setPalette(palette);
        m_headings.append(heading);
    }
    for (qsizetype i = 0; i < days.size(); ++i) {
        m_headings[i]->setText(days[i].date);
        m_headings[i]->setVisible(m_dayCounts[i] > 0);
    }
    relayout();
}

void MessageSearchImageGrid::relayout()
{
    const int width = viewport()->width();
    // At width 360, 320 px remain after padding and gaps, so a side is 106 and the columns start
    // at 16, 126 and 236. The floor of 1 covers a viewport too narrow for tiles.
    const int side = std::max(1, (width - 2 * padding - (columns - 1) * spacing) / columns);
    int y = 0;
    // Runs on across the days through m_order, whose length must equal the sum of m_dayCounts.
    qsizetype next = 0;
    for (qsizetype day = 0; day < m_dayCounts.size(); ++day) {
        const int count = m_dayCounts[day];
        if (count == 0)
            continue;
        m_headings[day]->setGeometry(padding, y, width - 2 * padding, headingHeight);
        m_headings[day]->show();
        y += headingHeight;
        for (int i = 0; i < count; ++i, ++next) {
            const Tile &tile = m_tiles[m_order[next]];
            const int row = i / columns;
            const int column = i % columns;
            tile.widget->setGeometry(padding + column * (side + spacing),
                                     y + row * (side + spacing), side, side);
            // Widgets added to a parent that is already visible stay hidden until shown.
            tile.widget->show();
        }
        // Rounds up: 7 tiles need 3 rows, which at a side of 106 add 318 + 8 + 8 = 334 px.
        const int rows = (count + columns - 1) / columns;
        y += rows * side + (rows - 1) * spacing + 8;
    }
    m_content->resize(width, y + padding);
}

void MessageSearchImageGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

OrvatImagePreview *MessageSearchImageGrid::tile(const QString &messageId) const
{
    const auto found = m_tiles.constFind(messageId);
    return found == m_tiles.constEnd() ? nullptr : found->widget.data();
}

QStringList MessageSearchImageGrid::headings() const
{
    QStringList texts;
    for (qsizetype i = 0; i < m_headings.size(); ++i) {
        if (m_dayCounts.value(i) > 0)
            texts.append(m_headings[i]->text());
    }
    return texts;
}

QStringList MessageSearchImageGrid::tileIds() const
{
    return m_order;
}

} // namespace orvat
