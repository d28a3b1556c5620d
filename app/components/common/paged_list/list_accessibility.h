#pragma once

// How lists read to assistive technology.
//
// The paged list (OrvatPagedListView) is a list whose children are the rows
// in view, top to bottom (a row scrolled out leaves the tree): a row with a
// widget over it (the header, the footer, a pooled item widget) is that
// widget's holder, a list item holding the widget and all it holds; a painted
// row or a status row is an item of its own. Items read the row's text,
// status rows their words ("加载更多" is a button); an item a click acts on,
// and every button row, offers the press action, which does what the click
// does. The list offers scrolling up and down by a page.
//
// Any other list of painted rows is marked with markPaintedListAccessible.
//
// Interfaces are made lazily, only when assistive technology asks; the
// notifications do nothing while none is active.

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;

namespace orvat {

class OrvatPagedListView;

// The frame a paged list puts around each widget it lays over a row (the
// pooled item widgets, the header, the footer): the widget fills it. It gives
// the row a place of its own in the accessible tree, between the list and the
// screen's widget, so the widget and everything in it read as part of the row.
class PagedRowHolder : public QWidget
{
    Q_OBJECT
public:
    explicit PagedRowHolder(QWidget *viewport);

    // Takes `content` in (null: lets go of the one held, which stays alive).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_content;
};

// Registers the paged list's interfaces with Qt; the list calls it once.
void installPagedListAccessible();

// The rows in view may have changed (a scroll, new rows, a widget rebound to
// another row: `rebound` holds those holders).
void notifyPagedListRowsMoved(OrvatPagedListView *view, const QList<QWidget *> &rebound);

// The current row changed while the list had the focus.
void notifyPagedListCurrentRow(OrvatPagedListView *view);

// Makes a list of painted rows (a QListView or another item view whose rows
// the keyboard acts on with Enter as a click does) read as a list of its
// model's rows: each row names itself with its accessible text, says whether
// it is in view, current and checked, and offers the press action, which
// makes it current and acts on it as Enter does. Call it once, from the
// view's constructor.
void markPaintedListAccessible(QAbstractItemView *view);

// For a view whose base is marked but whose rows Qt's own item interface
// speaks as they mean (rows whose selection is their check, toggled by
// assistive technology as a selection). Call it from the view's constructor.
void unmarkPaintedListAccessible(QAbstractItemView *view);

} // namespace orvat
