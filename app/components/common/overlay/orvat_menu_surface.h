#pragma once

#include "orvat_overlay_surface.h"

#include <QIcon>
#include <functional>
#include <memory>

class QAbstractButton;
class QScrollArea;

namespace orvat {

struct OrvatMenuEntry
{
    QString label;
    QIcon icon;
    bool enabled = true;
    // Painted in the danger colour (a deletion, an exit).
    bool destructive = false;
};

// The look and behaviour the kit's menus share: a white card with rounded
// corners and a light shadow, one row per entry (icon, gap, label on one line,
// elided) with a 1-pixel divider between rows, scrolled when the card is
// shorter than its rows. Up and Down move between the enabled entries, Enter
// or a click chooses one. The menu closes with the entry's index once: a
// second click, or a click while another modal is above it, does nothing.
class OrvatMenuSurface : public OrvatOverlaySurface
{
    Q_OBJECT
public:
    // The card's rectangle in the overlay area for the menu's natural size.
    using CardPlacement = std::function<QRect(const QRect &area, const QSize &natural)>;

    struct Style
    {
        int rowHeight = 48; // without the divider
        int cornerRadius = 12;
        int minWidth = 112;
        int maxWidth = 280;
    };

    OrvatMenuSurface(QList<OrvatMenuEntry> entries, Style style, CardPlacement placement,
                     QWidget *parent = nullptr);
    ~OrvatMenuSurface() override;

    // Rows and dividers: rowHeight × count + (count − 1).
    static int contentHeight(int rowHeight, int count);

    // The card, a child named `key` ("orvat-menu" unless set).
    QWidget *card() const;
    void setSurfaceKey(const QString &key);
    QList<QAbstractButton *> entryWidgets() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // The card's size with every row shown and its width from the labels.
    QSize naturalSize() const;

    QRect placeIn(const QRect &area) const override;
    QRect visibleRect() const override;

protected:
    void presented() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Card;
    class Row;
    class Divider;

    void choose(int index);
    QMargins shadowMargins() const;

    Style m_style;
    CardPlacement m_placement;
    Card *m_card;
    QScrollArea *m_scroll;
    QList<Row *> m_rows;
    struct Paint;
    std::unique_ptr<Paint> m_paint;
};

} // namespace orvat
