/*
 * Runs one pooled row of a collection list, which can change between an item's tile, the end text,
 * a retry button and a footer each time it is bound. Binding stores the row data first, makes the
 * child for that kind on first use, hides the others and then lays the child out and asks for a
 * height check. Layout, height and painting all read the stored row, so it must be set before they
 * run. The height asked for and the rectangle given to the child mirror each other: what one adds
 * around the tile, the other takes off again.
 */
#include "paged_collection_row.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "mine_collection_states.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace orvat {

namespace {

// One fixed height for the three kinds that are not items, so a footer that starts or stops its
// spinner does not move the list.
constexpr int kEndHeight = 56;

} // namespace

PagedCollectionRowWidget::PagedCollectionRowWidget(
    std::shared_ptr<const PagedCollectionTiles> tiles, PagedCollectionRowLook look, QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_tiles(std::move(tiles))
    , m_look(look)
{}

PagedCollectionRowWidget::~PagedCollectionRowWidget() = default;

QWidget *PagedCollectionRowWidget::tile() const
{
    return m_row.kind == PagedCollectionRowData::Kind::item ? m_tile : nullptr;
}

void PagedCollectionRowWidget::bind(const PagedCollectionRowData &row)
{
    m_row = row;
    switch (row.kind) {
    case PagedCollectionRowData::Kind::item:
        setObjectName(QStringLiteral("mine-collection-row"));
        if (!m_tile) {
            m_tile = m_tiles->create(this);
            m_tile->installEventFilter(this);
        }
        // Runs on every bind, as a reused tile still shows its former item. m_row keeps its own
        // shared_ptr, so the item outlives the caller's row data.
        m_tiles->bind(m_tile, row.item.get());
        showOnly(m_tile);
        break;
    case PagedCollectionRowData::Kind::end:
        setObjectName(QStringLiteral("mine-collection-end-row"));
        if (!m_end) {
            m_end = new OrvatLabel(QStringLiteral("没有更多了"), this);
            m_end->setAlignment(Qt::AlignCenter);
            m_end->setFont(orvatFont(13));
            QPalette palette = m_end->palette();
            palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
            m_end->setPalette(palette);
        }
        showOnly(m_end);
        break;
    case PagedCollectionRowData::Kind::loadMoreFailed:
        setObjectName(QStringLiteral("mine-collection-retry-row"));
        if (!m_retry) {
            m_retry = new QPushButton(QStringLiteral("加载更多失败，点击重试"), this);
            m_retry->setObjectName(QStringLiteral("mine-collection-load-more-retry"));
            OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
            connect(m_retry, &QPushButton::clicked, this,
                    &PagedCollectionRowWidget::loadMoreRequested);
        }
        showOnly(m_retry);
        break;
    case PagedCollectionRowData::Kind::footer:
        setObjectName(QStringLiteral("mine-collection-footer-row"));
        if (!m_footer) {
            m_footer = new MineCollectionFooter(this);
            connect(m_footer, &MineCollectionFooter::loadMoreRequested, this,
                    &PagedCollectionRowWidget::loadMoreRequested);
        }
        m_footer->setLoading(row.loadingMore);
        showOnly(m_footer);
        break;
    }
    // A reused row often keeps its size, and then Qt sends no resize event, so the new child would
    // keep stale geometry. The handler ignores its argument, so null will do.
    resizeEvent(nullptr);
    scheduleHeightCheck();
    update();
}

QWidget *PagedCollectionRowWidget::content() const
{
    switch (m_row.kind) {
    case PagedCollectionRowData::Kind::item:
        return m_tile;
    case PagedCollectionRowData::Kind::end:
        return m_end;
    case PagedCollectionRowData::Kind::loadMoreFailed:
        return m_retry;
    case PagedCollectionRowData::Kind::footer:
        return m_footer;
    }
    return nullptr;
}

void PagedCollectionRowWidget::showOnly(QWidget *content)
{
    for (QWidget *part : std::initializer_list<QWidget *>{m_tile, m_end, m_retry, m_footer}) {
        // Children are made on first use, so the ones this row has not needed yet are still null.
        if (part && part != content)
            part->hide();
    }
    if (content)
        content->show();
}

PagedCollectionRowWidget::Measure PagedCollectionRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

QRect PagedCollectionRowWidget::contentRect(int width, int height) const
{
    if (m_row.kind != PagedCollectionRowData::Kind::item)
        return {0, 0, width, height};
    if (m_look.flat)
        return {0, 1, width, std::max(0, height - 1)}; // the divider above
    // The gap lies below the card: a row of 390 by 112 gives the tile x 16, width 358 and height
    // 100. The clamps keep a very small row from producing negative sizes.
    return {sideInset, 0, std::max(0, width - 2 * sideInset), std::max(0, height - cardGap)};
}

int PagedCollectionRowWidget::contentHeight(int width) const
{
    if (m_row.kind != PagedCollectionRowData::Kind::item)
        return kEndHeight;
    // The default kind is item, so a row that was never bound gets here without a tile.
    if (!m_tile)
        return 0;
    if (m_look.flat)
        return m_tile->heightForWidth(width) + 1;
    // Must measure at the width contentRect() will give, or wrapped text would need another height
    // than the row reserves.
    return m_tile->heightForWidth(std::max(0, width - 2 * sideInset)) + cardGap;
}

void PagedCollectionRowWidget::resizeEvent(QResizeEvent *)
{
    if (QWidget *part = content())
        part->setGeometry(contentRect(width(), height()));
}

void PagedCollectionRowWidget::paintEvent(QPaintEvent *)
{
    if (!m_look.flat)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
    // Paints the one pixel contentRect() leaves above a flat tile. It starts 16 in and runs to the
    // right edge, 374 wide in a row of 390.
    if (!m_row.first)
        painter.fillRect(QRect(16, 0, width() - 16, 1), OrvatColors::outline);
}

} // namespace orvat
