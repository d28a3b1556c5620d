/*
 * Shows a popup menu over an anchor widget and provides the button that opens it. A click starts a
 * detached coroutine that presents the menu surface, waits for the index it closes with and maps
 * that index back to an item's value. The button then emits either the chosen value or a
 * cancellation. An open flag blocks a second menu and keeps the button highlighted until the first
 * one has ended.
 */
#include "orvat_popup_menu_button.h"

#include "app/components/common/buttons/round_button_backdrop.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/constants/orvat_colors.h"
#include "app/core/widgets/accessible_button.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "framework/async/spawn.h"
#include "framework/routing/overlay_layer.h"
#include "orvat_menu_surface.h"
#include "orvat_overlay_context.h"

#include <QPainter>
#include <QPointer>

namespace orvat {

namespace {
constexpr int margin = 8;
constexpr int buttonSide = 44;
constexpr int glyphSide = 24;
} // namespace

QRect orvatPopupMenuRect(const QRect &button, const QRect &area, const QSize &natural)
{
    const QRect room = area.adjusted(margin, margin, -margin, -margin);
    // An area narrower than both margins together gives a negative room; the size then becomes 0,
    // not negative.
    const int width = std::max(0, std::min(natural.width(), room.width()));
    const int height = std::max(0, std::min(natural.height(), room.height()));
    // Edges are computed as start plus size because QRect::right() and bottom() lie one pixel
    // short of that.
    const int roomRight = room.left() + room.width();
    const int roomBottom = room.top() + room.height();

    int left = button.left();
    // In an area 400 wide the room runs from 8 to 392. A 200 wide menu on a 44 wide button at 340
    // would end at 540, so it is aligned to the button's right edge: 340 + 44 - 200 = 184.
    if (left + width > roomRight)
        left = button.left() + button.width() - width;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    left = std::clamp(left, room.left(), std::max(room.left(), roomRight - width));
    const int top = std::clamp(button.top(), room.top(), std::max(room.top(), roomBottom - height));
    return QRect(left, top, width, height);
}

QCoro::Task<std::optional<QVariant>> showOrvatPopupMenu(const QWidget *anchor,
                                                        QList<OrvatPopupMenuItem> items)
{
    OverlayLayer *layer = rootOverlayLayer(anchor);
    if (items.isEmpty() || !layer)
        co_return std::nullopt;
    // Measured once, before the menu opens; the placement works on this copy and does not touch
    // the anchor again.
    const QRect anchorRect = layer->rectOf(anchor);

    QList<OrvatMenuEntry> entries;
    for (const OrvatPopupMenuItem &item : std::as_const(items))
        entries << OrvatMenuEntry{item.label, item.icon, item.enabled};
    auto placement = [anchorRect](const QRect &area, const QSize &natural) {
        return orvatPopupMenuRect(anchorRect, area, natural);
    };
    auto *menu = new OrvatMenuSurface(entries, OrvatMenuSurface::Style{}, placement);
    menu->setObjectName(QStringLiteral("orvat-popup-menu"));
    menu->setSurfaceKey(QStringLiteral("orvat-popup-menu-card"));

    OverlayOptions options = OverlayOptions::modal(Qt::transparent);
    const std::any result = co_await OrvatOverlaySurface::present(anchor, menu, options);
    const std::optional<int> index = resultAs<int>(result);
    // A dismissed menu yields no index, and that ends as an empty optional just like an index out
    // of range.
    if (!index || *index < 0 || *index >= items.size())
        co_return std::nullopt;
    // The coroutine holds its own list, so the index still matches the entries shown even if the
    // button's items were replaced meanwhile.
    co_return items.at(*index).value;
}

OrvatPopupMenuButton::OrvatPopupMenuButton(QWidget *parent)
    : FocusRingButton(parent)
{
    setObjectName(QStringLiteral("orvat-popup-menu-button"));
    setAccessibleButtonRole(this, QAccessible::ButtonMenu);
    setTooltipText(QStringLiteral("显示菜单"));
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, while a mouse click does not move the focus to the button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    installButtonKeyboardSupport(this);
    connect(this, &QAbstractButton::clicked, this, &OrvatPopupMenuButton::showMenu);
}

OrvatPopupMenuButton::OrvatPopupMenuButton(QList<OrvatPopupMenuItem> items, QWidget *parent)
    : OrvatPopupMenuButton(parent)
{
    setItems(std::move(items));
}

void OrvatPopupMenuButton::setItems(QList<OrvatPopupMenuItem> items)
{
    m_items = std::move(items);
}

void OrvatPopupMenuButton::setCustomIcon(const QIcon &icon)
{
    m_customIcon = icon;
    update();
}

void OrvatPopupMenuButton::setTooltipText(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void OrvatPopupMenuButton::showMenu()
{
    if (m_open)
        return;
    // Set before the coroutine starts, so a further click finds the menu open and returns.
    m_open = true;
    update();
    spawn(runMenu(QPointer<OrvatPopupMenuButton>(this), m_items), QStringLiteral("popup menu"));
}

QCoro::Task<> OrvatPopupMenuButton::runMenu(QPointer<OrvatPopupMenuButton> self,
                                            QList<OrvatPopupMenuItem> items)
{
    const std::optional<QVariant> chosen = co_await showOrvatPopupMenu(self, items);
    // The button may be destroyed while its menu is open. The coroutine is static and holds a
    // guarded pointer, so it can find that out before touching a member.
    if (!self)
        co_return;
    // Cleared before the signals, so a slot may open the menu again straight away.
    self->m_open = false;
    self->update();
    if (chosen)
        emit self->selected(*chosen);
    else
        emit self->canceled();
}

QSize OrvatPopupMenuButton::sizeHint() const
{
    return {buttonSide, buttonSide};
}

bool OrvatPopupMenuButton::hitButton(const QPoint &pos) const
{
    // The whole rectangle takes clicks, including the corners outside the painted circle.
    return rect().contains(pos);
}

void OrvatPopupMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 44 by 44 the circle is 40 across, 2 in from each edge, and the 24 glyph starts 10 in.
    const qreal side = std::min(width(), height()) - 4;
    const QRectF circle(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    paintRoundButtonBackdrop(painter, circle, isEnabled() && (isDown() || underMouse() || m_open),
                             isDown(), focusRingShown());
    const QRectF glyph(width() / 2.0 - glyphSide / 2.0, height() / 2.0 - glyphSide / 2.0, glyphSide,
                       glyphSide);
    const QColor color =
        isEnabled() ? OrvatColors::text : OrvatColors::withOpacity(OrvatColors::text, 0.38);
    if (!m_customIcon.isNull())
        m_customIcon.paint(&painter, glyph.toRect(), Qt::AlignCenter,
                           isEnabled() ? QIcon::Normal : QIcon::Disabled);
    else
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::MoreVertical, glyph, color);
}

} // namespace orvat
