#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

#include <QIcon>
#include <QList>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

struct OrvatPopupMenuItem
{
    QVariant value;
    QString label;
    QIcon icon; // none when null
    bool enabled = true;
};

// The menu's card for a button, both in the overlay area's coordinates: as
// wide as the widest label (112 to 280), over the button with its left edge on
// the button's (its right edge when there is no room to the right), kept 8
// inside the area.
QRect orvatPopupMenuRect(const QRect &button, const QRect &area, const QSize &natural);

// Opens the app's popup menu over `anchor`: a white card with 12 corners and a
// light shadow, a divider between consecutive items. Resolves with the chosen
// item's value, or nothing when the menu is dismissed (a click elsewhere,
// Escape) or there are no items.
QCoro::Task<std::optional<QVariant>> showOrvatPopupMenu(const QWidget *anchor,
                                                        QList<OrvatPopupMenuItem> items);

// A round "more" button that opens the app's popup menu of its items on a
// click, Enter or Space, and emits selected() with the chosen item's value or
// canceled() when the menu is dismissed.
class OrvatPopupMenuButton : public FocusRingButton
{
    Q_OBJECT
public:
    explicit OrvatPopupMenuButton(QWidget *parent = nullptr);
    explicit OrvatPopupMenuButton(QList<OrvatPopupMenuItem> items, QWidget *parent = nullptr);

    void setItems(QList<OrvatPopupMenuItem> items);
    QList<OrvatPopupMenuItem> items() const { return m_items; }
    // Shows `icon` instead of the "more" glyph; a null icon brings it back.
    void setCustomIcon(const QIcon &icon);
    // The tooltip and accessible name ("显示菜单" by default).
    void setTooltipText(const QString &text);
    bool isMenuOpen() const { return m_open; }

    // Opens the menu as a click does; does nothing while it is open.
    void showMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selected(const QVariant &value);
    void canceled();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    static QCoro::Task<> runMenu(QPointer<OrvatPopupMenuButton> self,
                                 QList<OrvatPopupMenuItem> items);

    QList<OrvatPopupMenuItem> m_items;
    QIcon m_customIcon;
    bool m_open = false;
};

} // namespace orvat
