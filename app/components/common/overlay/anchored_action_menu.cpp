/*
 * Shows a small menu beside an anchor as a modal overlay and resolves with the index of the picked
 * entry. showAnchoredMenuRows turns the parallel label, icon and destructive vectors into menu
 * entries and gives the surface a placement callback, which runs anchoredActionMenuRect on the
 * area it receives. The typed template in the header maps the index back to a value, so entries
 * must stay in label order.
 */
#include "anchored_action_menu.h"

#include "framework/routing/overlay_layer.h"
#include "orvat_menu_surface.h"
#include "orvat_overlay_context.h"

#include <QPointer>

namespace orvat {

namespace {
constexpr int margin = 8;
constexpr int menuWidth = 180;
constexpr int rowPitch = 45; // an entry and the divider after it
constexpr int anchorGap = 4;
} // namespace

QRect anchoredActionMenuRect(const QRect &anchor, const QRect &area, int entryCount)
{
    const QRect room = area.adjusted(margin, margin, -margin, -margin);
    const int width = std::max(0, std::min(menuWidth, room.width()));
    const int height = std::max(
        0, std::min(OrvatMenuSurface::contentHeight(rowPitch - 1, entryCount), room.height()));
    // Edges are left plus width and top plus height, because QRect::right() and bottom() return
    // one less.
    const int roomRight = room.left() + room.width();
    const int roomBottom = room.top() + room.height();

    int left = anchor.left() + anchor.width() - width;
    // std::clamp needs low <= high; the max keeps that true when the area is too small to leave
    // any room.
    left = std::clamp(left, room.left(), std::max(room.left(), roomRight - width));
    int top = anchor.top() + anchor.height() + anchorGap;
    // With a 600 high area the limit is 592. An anchor at 520, 40 high, puts an 89 high menu at
    // 564, which would end at 653, so it goes above at 427.
    if (top + height > roomBottom)
        top = anchor.top() - anchorGap - height;
    top = std::clamp(top, room.top(), std::max(room.top(), roomBottom - height));
    return QRect(left, top, width, height);
}

namespace detail {

QCoro::Task<std::optional<int>> showAnchoredMenuRows(const QWidget *anchor,
                                                     std::vector<QString> labels,
                                                     std::vector<QIcon> icons,
                                                     std::vector<bool> destructive,
                                                     QString surfaceKey)
{
    OverlayLayer *layer = rootOverlayLayer(anchor);
    if (labels.empty() || !layer)
        co_return std::nullopt;
    const QRect anchorRect = layer->rectOf(anchor);
    const int count = int(labels.size());

    QList<OrvatMenuEntry> entries;
    for (std::size_t i = 0; i < labels.size(); ++i)
        entries << OrvatMenuEntry{labels[i], i < icons.size() ? icons[i] : QIcon(), true,
                                  i < destructive.size() && destructive[i]};
    OrvatMenuSurface::Style style;
    style.rowHeight = rowPitch - 1;
    style.minWidth = 0;
    style.maxWidth = menuWidth;
    // The anchor is measured once; the copied rectangle serves later placements too.
    auto placement = [anchorRect, count](const QRect &area, const QSize &) {
        return anchoredActionMenuRect(anchorRect, area, count);
    };
    auto *menu = new OrvatMenuSurface(entries, style, placement);
    menu->setObjectName(QStringLiteral("orvat-anchored-menu"));
    if (!surfaceKey.isEmpty())
        menu->setSurfaceKey(surfaceKey);

    OverlayOptions options = OverlayOptions::modal(QColor(0, 0, 0, 0x1A));
    const std::any result = co_await OrvatOverlaySurface::present(anchor, menu, options);
    co_return resultAs<int>(result);
}

} // namespace detail

} // namespace orvat
