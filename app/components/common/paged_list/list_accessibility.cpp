/*
 * Describes two sorts of list to assistive technology through Qt's accessibility factories. For a
 * paged list the children are the rows in view: a row with a widget is represented by its holder,
 * any other by a part found again through its identity, and both take text, state and press from
 * the same helpers. The view reports row and focus changes through the notify functions, which
 * turn them into accessibility events. A painted item view is served once it has been marked, with
 * every model row as a child that follows a persistent index.
 */
#include "list_accessibility.h"

#include "app/core/widgets/accessible_part.h"
#include "orvat_paged_list_model.h"
#include "orvat_paged_list_view.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPersistentModelIndex>

namespace orvat {

// ---- the holder ----

PagedRowHolder::PagedRowHolder(QWidget *viewport)
    : QWidget(viewport)
{
    setObjectName(QStringLiteral("orvat-paged-row"));
    setFocusPolicy(Qt::NoFocus);
}

void PagedRowHolder::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // Null just clears the pointer; the former content is neither hidden nor deleted here.
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void PagedRowHolder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The holder has no layout, so the content is fitted by hand whenever the size changes.
    if (m_content)
        m_content->setGeometry(rect());
}

// ---- the paged list ----

namespace {

// Names a row independently of its number, so it is still found after rows are inserted above it.
// An item with key "42" gives "item:42"; other rows are told apart by kind alone, so two of the
// same kind in view would share an identity.
QString identityOf(const PagedRow &row)
{
    return row.kind == PagedRowKind::Item ? QStringLiteral("item:") + row.entry.key
                                          : QStringLiteral("row:%1").arg(int(row.kind));
}

QAccessible::Role roleOf(PagedRowKind kind)
{
    // Has no default case, so a compiler that checks enum switches can point out a newly added
    // kind.
    switch (kind) {
    case PagedRowKind::Item:
    case PagedRowKind::Header:
    case PagedRowKind::Footer:
        return QAccessible::ListItem;
    case PagedRowKind::FirstLoading:
    case PagedRowKind::LoadingMore:
        return QAccessible::ProgressBar;
    case PagedRowKind::Empty:
    case PagedRowKind::EndOfList:
    case PagedRowKind::TopInset:
    case PagedRowKind::BottomInset:
        return QAccessible::StaticText;
    case PagedRowKind::RefreshFailed:
    case PagedRowKind::FirstLoadFailed:
    case PagedRowKind::LoadMoreFailed:
    case PagedRowKind::LoadMore:
        return QAccessible::Button;
    }
    return QAccessible::StaticText;
}

// What a row in view is to assistive technology, whichever interface stands
// for it: its kind, text, place, state and press.
struct RowFacts
{
    // Used for one query and not stored, as the row number may mean another row after a model
    // change. The view must not be null and the row must be valid.
    const OrvatPagedListView *view;
    int row;

    const PagedRow &pagedRow() const { return view->pagedModel()->row(row); }
    QString text() const
    {
        return view->pagedModel()->index(row).data(Qt::AccessibleTextRole).toString();
    }
    bool pressable() const
    {
        const PagedRowKind kind = pagedRow().kind;
        // For items the view decides whether a press does something; for the other kinds it
        // depends on the kind.
        if (kind == PagedRowKind::Item)
            return view->itemsActivate();
        return isPagedRowActionable(kind);
    }
    QAccessible::State state() const
    {
        QAccessible::State s;
        if (pressable())
            s.focusable = true;
        // The view holds the keyboard focus for its rows, so a row counts as focused when the view
        // has focus and the row is current.
        if (view->hasFocus() && view->currentIndex().row() == row)
            s.focused = true;
        if (pagedRow().kind == PagedRowKind::FirstLoading ||
            pagedRow().kind == PagedRowKind::LoadingMore)
            s.busy = true;
        return s;
    }
};

// The row of `identity` among the rows in view, or -1.
int rowInView(const OrvatPagedListView *view, const QString &identity)
{
    if (!view)
        return -1;
    // Searched afresh at each call, because scrolling and model changes alter both the rows in
    // view and their numbers.
    for (const int row : view->rowsInView())
        if (identityOf(view->pagedModel()->row(row)) == identity)
            return row;
    return -1;
}

// The row whose widget `holder` holds among the rows in view, or -1.
int rowOfHolder(const OrvatPagedListView *view, const QWidget *holder)
{
    if (!view)
        return -1;
    for (const int row : view->rowsInView())
        if (view->rowHolder(row) == holder)
            return row;
    return -1;
}

// Climbs from holder to viewport to view; a null holder, a missing parent or a parent of another
// class gives null.
OrvatPagedListView *viewOfHolder(const QWidget *holder)
{
    QWidget *viewport = holder ? holder->parentWidget() : nullptr;
    return viewport ? qobject_cast<OrvatPagedListView *>(viewport->parentWidget()) : nullptr;
}

// The press a row offers (a painted one or one held under its widget alike):
// what a click on the row does.
QStringList rowActionNames(OrvatPagedListView *view, int row)
{
    // The row is tested first, so -1 offers no action and the model is not asked about it.
    return row >= 0 && RowFacts{view, row}.pressable()
               ? QStringList{QAccessibleActionInterface::pressAction()}
               : QStringList{};
}

void doRowAction(OrvatPagedListView *view, int row, const QString &name)
{
    // Checks the offer again at the moment of the press, so a request for a row that has left the
    // view or is no longer pressable does nothing.
    if (rowActionNames(view, row).contains(name))
        view->activateRow(row);
}

// A painted or status row: no object behind it, only its place in the list.
class PagedRowAccessible final : public AccessiblePart
{
public:
    PagedRowAccessible(OrvatPagedListView *view, QString identity)
        : AccessiblePart(view)
        , m_identity(std::move(identity))
    {}

    OrvatPagedListView *view() const { return static_cast<OrvatPagedListView *>(owner()); }
    // Turns the stored identity into the present row number. Every query below goes through it,
    // and -1 means the row is not in view.
    int row() const { return rowInView(view(), m_identity); }

    bool isValid() const override { return row() >= 0; }
    QString text(QAccessible::Text t) const override
    {
        const int r = row();
        return r >= 0 && t == QAccessible::Name ? RowFacts{view(), r}.text() : QString();
    }
    QRect rect() const override
    {
        const int r = row();
        // The row's rectangle is in viewport coordinates, so it is converted relative to the
        // viewport, not the view.
        return r >= 0 ? onScreen(view()->rowRectInViewport(r), view()->viewport()) : QRect();
    }
    QAccessible::Role role() const override
    {
        const int r = row();
        return r >= 0 ? roleOf(view()->pagedModel()->row(r).kind) : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        const int r = row();
        if (r < 0) {
            QAccessible::State gone;
            // Tells a client still holding this part that its row is gone.
            gone.invalid = true;
            return gone;
        }
        return RowFacts{view(), r}.state();
    }
    QStringList actionNames() const override { return rowActionNames(view(), row()); }
    void doAction(const QString &name) override { doRowAction(view(), row(), name); }

private:
    QString m_identity;
};

// A row with a widget over it: the holder, whose one child is the widget.
class PagedRowHolderAccessible final : public QAccessibleWidget
{
public:
    explicit PagedRowHolderAccessible(QWidget *holder)
        : QAccessibleWidget(holder, QAccessible::ListItem)
    {}

    OrvatPagedListView *view() const { return viewOfHolder(widget()); }
    int row() const { return rowOfHolder(view(), widget()); }

    QAccessibleInterface *parent() const override
    {
        // The holder's parent widget is the viewport, but the list reports the holder as its own
        // child; answering with the list keeps both directions of the tree in agreement.
        if (OrvatPagedListView *list = view())
            return QAccessible::queryAccessibleInterface(list);
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const int r = row();
        const QString text = r >= 0 ? RowFacts{view(), r}.text() : QString();
        // A row without text of its own falls back to the accessible name of the widget it holds.
        if (!text.isEmpty())
            return text;
        const QWidget *content = static_cast<PagedRowHolder *>(widget())->content();
        return content ? content->accessibleName() : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const int r = row();
        if (r < 0) {
            // A holder that matches no row in view is reported as offscreen; its widget still
            // exists, so it is not marked invalid.
            s.offscreen = true;
            return s;
        }
        const QAccessible::State facts = RowFacts{view(), r}.state();
        // The holder itself takes no focus (Qt::NoFocus), so the widget's own flags would be
        // misleading; the row's facts replace them.
        s.focusable = facts.focusable;
        s.focused = facts.focused;
        return s;
    }
    QStringList actionNames() const override { return rowActionNames(view(), row()); }
    void doAction(const QString &name) override { doRowAction(view(), row(), name); }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// The list: its children are the rows in view.
class PagedListAccessible final : public QAccessibleWidget
{
public:
    explicit PagedListAccessible(QWidget *view)
        : QAccessibleWidget(view, QAccessible::List)
    {}

    OrvatPagedListView *view() const { return static_cast<OrvatPagedListView *>(widget()); }

    // Child indexes count rows in view, not model rows: with rows 5, 6 and 7 in view there are
    // three children, and child 1 is row 6.
    int childCount() const override { return int(view()->rowsInView().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const std::vector<int> rows = view()->rowsInView();
        return index >= 0 && index < int(rows.size()) ? rowInterface(rows[std::size_t(index)])
                                                      : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        const std::vector<int> rows = view()->rowsInView();
        int row = -1;
        // Painted rows have no object behind them and are recognised by type; holders are
        // recognised by their widget. A child that is neither leaves the row at -1.
        if (const auto *item = dynamic_cast<const PagedRowAccessible *>(child))
            row = item->row();
        else if (child->object())
            row = rowOfHolder(view(), qobject_cast<const QWidget *>(child->object()));
        const auto at = std::find(rows.begin(), rows.end(), row);
        return at == rows.end() ? -1 : int(at - rows.begin());
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Clients ask in screen coordinates, while row rectangles are relative to the viewport. A
        // point outside every row in view gives null.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        for (const int row : view()->rowsInView())
            if (view()->rowRectInViewport(row).contains(local))
                return rowInterface(row);
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int current = view()->currentIndex().row();
        if (view()->hasFocus() && current >= 0) {
            const std::vector<int> rows = view()->rowsInView();
            // A current row that is scrolled out has no child to stand for it, so the base class
            // answers instead.
            if (std::find(rows.begin(), rows.end(), current) != rows.end())
                return rowInterface(current);
        }
        return QAccessibleWidget::focusChild();
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << QAccessibleActionInterface::scrollUpAction()
                                                << QAccessibleActionInterface::scrollDownAction();
    }
    void doAction(const QString &name) override
    {
        if (name == QAccessibleActionInterface::scrollUpAction())
            view()->scrollPages(-1);
        else if (name == QAccessibleActionInterface::scrollDownAction())
            view()->scrollPages(1);
        else
            QAccessibleWidget::doAction(name);
    }

    // The interface that stands for `row`, a row in view.
    QAccessibleInterface *rowInterface(int row) const
    {
        // A row with a holder is represented by the holder's interface, so the same row does not
        // appear a second time as a painted part.
        if (QWidget *holder = view()->rowHolder(row))
            return QAccessible::queryAccessibleInterface(holder);
        const QString identity = identityOf(view()->pagedModel()->row(row));
        return m_items.get(identity, [&] {
            // Items of rows long gone go before the cache outgrows the view.
            if (m_items.size() > 64)
                forgetRows(visibleIdentities());
            return new PagedRowAccessible(view(), identity);
        });
    }

    // After the rows in view changed: forgets the items of rows scrolled out
    // and says when the children are others than before.
    void rowsMoved(const QList<QWidget *> &rebound)
    {
        const QStringList shown = visibleIdentities();
        forgetRows(shown);
        // Qt keeps one interface per widget, so a holder given another row keeps its interface,
        // and the changed name has to be announced.
        for (QWidget *holder : rebound) {
            QAccessibleEvent renamed(holder, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
        // Scrolling that leaves the same rows in view in the same order, with no holder rebound,
        // sends no reorder event.
        if (shown == m_reported && rebound.isEmpty())
            return;
        m_reported = shown;
        QAccessibleEvent reordered(view(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }

private:
    QStringList visibleIdentities() const
    {
        QStringList out;
        for (const int row : view()->rowsInView())
            out.append(identityOf(view()->pagedModel()->row(row)));
        return out;
    }

    void forgetRows(const QStringList &keep) const
    {
        m_items.forgetIf([&](const QString &identity) { return !keep.contains(identity); });
    }

    // Mutable because const queries such as child() and childAt() create parts on demand.
    mutable AccessibleParts<QString> m_items;
    // The identities last announced, in view order; rowsMoved() compares against them.
    QStringList m_reported;
};

QAccessibleInterface *pagedListFactory(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Qt tries the class names of an object from its own class up through its base classes, so
    // subclasses are matched too. Null lets other factories answer.
    if (key == QLatin1String(OrvatPagedListView::staticMetaObject.className()))
        return new PagedListAccessible(widget);
    if (key == QLatin1String(PagedRowHolder::staticMetaObject.className()))
        return new PagedRowHolderAccessible(widget);
    return nullptr;
}

} // namespace

void installPagedListAccessible()
{
    // The static's initialiser runs on the first call alone, so repeated calls install nothing
    // more. Qt caches the interface it makes for an object, so this has to run before the list is
    // first queried.
    static const bool installed = [] {
        QAccessible::installFactory(pagedListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyPagedListRowsMoved(OrvatPagedListView *view, const QList<QWidget *> &rebound)
{
    // With no assistive technology active, no interfaces are created just to report a change.
    if (!QAccessible::isActive() || !view)
        return;
    if (auto *list =
            dynamic_cast<PagedListAccessible *>(QAccessible::queryAccessibleInterface(view)))
        list->rowsMoved(rebound);
}

void notifyPagedListCurrentRow(OrvatPagedListView *view)
{
    if (!QAccessible::isActive() || !view || !view->hasFocus())
        return;
    auto *list = dynamic_cast<PagedListAccessible *>(QAccessible::queryAccessibleInterface(view));
    const int current = view->currentIndex().row();
    const std::vector<int> rows = view->rowsInView();
    // rowInterface() needs a row in view, so a current row that is absent (-1) or scrolled out is
    // not announced.
    if (!list || std::find(rows.begin(), rows.end(), current) == rows.end())
        return;
    // Sent for the row's interface, because the focus stays on the view while the current row
    // moves.
    QAccessibleEvent focused(list->rowInterface(current), QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

// ---- painted lists ----

namespace {

// Dynamic property that paintedListFactory() looks for on a view.
constexpr char kMarked[] = "orvatPaintedList";

// One row of a marked item view. It follows its model index, so it keeps describing the same item
// when rows are inserted or removed around it, and becomes invalid when that item is removed.
class PaintedRowAccessible final : public AccessiblePart
{
public:
    PaintedRowAccessible(QAbstractItemView *view, const QModelIndex &index)
        : AccessiblePart(view)
        , m_index(index)
    {}

    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(owner()); }
    int row() const { return m_index.isValid() ? m_index.row() : -1; }

    bool isValid() const override { return view() && m_index.isValid(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
            // A model that supplies no accessible text is read out by its display text.
            return spoken.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : spoken;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        return isValid() ? onScreen(view()->visualRect(m_index), view()->viewport()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Every model row is a child here, including those scrolled out, so visibility has to be
        // reported per row.
        if (!view()->viewport()->rect().intersects(view()->visualRect(m_index)))
            s.offscreen = true;
        // Rows are checkable only if the model returns a check state; a partially checked row
        // reports as not checked.
        if (const QVariant check = m_index.data(Qt::CheckStateRole); check.isValid()) {
            s.checkable = true;
            s.checked = check.toInt() == Qt::Checked;
        }
        if (enabled()) {
            s.focusable = true;
            s.focused = view()->hasFocus() && view()->currentIndex() == m_index;
        } else {
            s.disabled = true;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        return enabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (name != pressAction() || !enabled())
            return;
        // Makes the row current and then sends Return to the view, so the press takes the same
        // path as the keyboard. sendEvent() delivers before it returns, so the event can live on
        // the stack.
        view()->setCurrentIndex(m_index);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &enter);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

private:
    bool enabled() const
    {
        // Needs a live index, an enabled view and an enabled item; focus, press and the disabled
        // state all rest on this.
        return isValid() && view()->isEnabled() && (m_index.flags() & Qt::ItemIsEnabled);
    }

    QPersistentModelIndex m_index;
};

// The marked view itself, with the model rows under the view's root index as children. Child index
// and row number are the same here, unlike in the paged list.
class PaintedListAccessible final : public QAccessibleWidget
{
public:
    explicit PaintedListAccessible(QWidget *view)
        : QAccessibleWidget(view, QAccessible::List)
    {}

    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }
    QAbstractItemModel *model() const { return view()->model(); }

    // Without a model the count is 0, which makes child() return before it uses the model.
    int childCount() const override { return model() ? model()->rowCount(view()->rootIndex()) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A row's part follows its model index: one left at another row is made anew.
        if (auto *row = static_cast<PaintedRowAccessible *>(m_rows.find(index));
            row && row->row() == index)
            return row;
        // If a row is inserted above the part cached at 3, its index moves to 4; asking for child
        // 3 then finds a mismatch, drops that part and makes one for the present row 3. A removed
        // row reports -1 and so never matches.
        m_rows.forget(index);
        return m_rows.add(index, new PaintedRowAccessible(
                                     view(), model()->index(index, 0, view()->rootIndex())));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const PaintedRowAccessible *>(child);
        return row ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        // Goes through child(), so hit testing and stepping through the children return the same
        // cached part.
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (view()->hasFocus() && current.isValid())
            return child(current.row());
        return QAccessibleWidget::focusChild();
    }

private:
    mutable AccessibleParts<int> m_rows;
};

QAccessibleInterface *paintedListFactory(const QString &, QObject *object)
{
    // Asked first with the view's own class name, before any of Qt's.
    auto *view = qobject_cast<QAbstractItemView *>(object);
    // The cast accepts any item view, so the mark decides; unmarked views are left to the other
    // factories.
    if (!view || !view->property(kMarked).toBool())
        return nullptr;
    return new PaintedListAccessible(view);
}

} // namespace

void markPaintedListAccessible(QAbstractItemView *view)
{
    static const bool installed = [] {
        QAccessible::installFactory(paintedListFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Set the mark before the view is first queried: Qt keeps the interface it has already made
    // for an object, and a later mark does not replace it.
    view->setProperty(kMarked, true);
}

void unmarkPaintedListAccessible(QAbstractItemView *view)
{
    // The factory stays installed for other views and declines this one from now on; an interface
    // Qt has already cached for it is not withdrawn.
    view->setProperty(kMarked, false);
}

} // namespace orvat
