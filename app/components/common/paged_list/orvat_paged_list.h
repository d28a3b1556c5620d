#pragma once

#include "fetched_paged_list_source.h"
#include "orvat_paged_list_model.h"
#include "orvat_paged_list_state.h"
#include "orvat_paged_list_view.h"
#include "provider_paged_list_source.h"

#include <stdexcept>

namespace orvat {

// Item rows painted by the screen: the height of a row at a width, and its
// painting into the row's rectangle (the list paints nothing under it).
template <typename Item> struct OrvatPaintedRows
{
    std::function<int(const Item &, int width)> height;
    std::function<void(QPainter &, const QRect &, const Item &, const PagedRowState &)> paint;
    std::function<QString(const Item &)> text = {}; // what screen readers hear
};

// Item rows that are widgets of the screen (`Row`, a QWidget): made by
// `create` and given an item by `bind`, again whenever the widget moves to
// another row. Only the rows in view have one; the height of a row is the
// widget's height for the list's width once bound.
template <typename Item, typename Row = QWidget> struct OrvatWidgetRows
{
    std::function<Row *(QWidget *parent)> create;
    std::function<void(Row &, const Item &)> bind;
    std::function<QString(const Item &)> text = {};
};

// The generic cursor-paged list. A screen gives it a state (a source of pages
// plus the reading of a page) and the look of its rows:
//
//   auto state = std::make_shared<OrvatPagedListState>(providerPages(
//       container,
//       [](const PageCursor &cursor) { return requestPageProvider(cursor.value_or(QString())); },
//       cursorPageReader<RequestPage>([](const FriendRequest &r) { return r.id; })));
//   auto *list = new OrvatPagedList<FriendRequest>(state, OrvatPaintedRows<FriendRequest>{
//       .height = [](const FriendRequest &, int) { return 72; },
//       .paint = paintRequestRow,
//       .text = [](const FriendRequest &r) { return r.nickname; }}, this);
//   list->setEmptyText(QStringLiteral("暂无好友申请"));
//   list->onItemActivated([this](const FriendRequest &r) { open(r); });
//
// The state may live longer than the list (a provider may hold it), so its
// pages survive the list being rebuilt.
template <typename Item> class OrvatPagedList : public OrvatPagedListView
{
public:
    OrvatPagedList(std::shared_ptr<OrvatPagedListState> state, OrvatPaintedRows<Item> rows,
                   QWidget *parent = nullptr)
        : OrvatPagedListView(checked(std::move(state)), lookOf(std::move(rows)), parent)
    {}

    template <typename Row>
    OrvatPagedList(std::shared_ptr<OrvatPagedListState> state, OrvatWidgetRows<Item, Row> rows,
                   QWidget *parent = nullptr)
        : OrvatPagedListView(checked(std::move(state)), lookOf(std::move(rows)), parent)
    {}

    // The item of `row`, or null for a status row.
    const Item *itemAt(int row) const
    {
        if (row < 0 || row >= pagedModel()->rowCount())
            return nullptr;
        const PagedRow &r = pagedModel()->row(row);
        return r.kind == PagedRowKind::Item ? static_cast<const Item *>(r.entry.item) : nullptr;
    }

    // The items shown, in order.
    QList<Item> items() const
    {
        QList<Item> out;
        for (const PagedListEntry &entry : state().snapshot().items)
            out.append(*static_cast<const Item *>(entry.item));
        return out;
    }

    // Called when an item row is clicked, or Enter is pressed on it.
    void onItemActivated(std::function<void(const Item &)> callback)
    {
        QObject::connect(this, &OrvatPagedListView::itemActivated, this,
                         [this, callback = std::move(callback)](int row) {
                             if (const Item *item = itemAt(row))
                                 callback(*item);
                         });
    }

    // A widget before the rows; `itemsChanged` gets the items shown, now and
    // whenever they change.
    void setHeader(QWidget *header, std::function<void(const QList<Item> &)> itemsChanged = {})
    {
        setHeaderWidget(header);
        QObject::disconnect(m_headerUpdates);
        if (!header || !itemsChanged)
            return;
        m_headerUpdates = QObject::connect(this, &OrvatPagedListView::itemsChanged, header,
                                           [this, itemsChanged] { itemsChanged(items()); });
        itemsChanged(items());
    }

private:
    static std::shared_ptr<OrvatPagedListState> checked(std::shared_ptr<OrvatPagedListState> state)
    {
        if (!state)
            throw std::logic_error("OrvatPagedList needs a state");
        if (state->itemType() != typeid(Item))
            throw std::logic_error("OrvatPagedList: the state's pages hold another item type");
        return state;
    }

    static PagedRowLook lookOf(OrvatPaintedRows<Item> rows)
    {
        PagedRowLook look;
        if (rows.height)
            look.height = [height = rows.height](const void *item, int width) {
                return height(*static_cast<const Item *>(item), width);
            };
        if (rows.paint)
            look.paint = [paint = rows.paint](QPainter &painter, const QRect &rect,
                                              const void *item, const PagedRowState &state) {
                paint(painter, rect, *static_cast<const Item *>(item), state);
            };
        look.text = textOf(std::move(rows.text));
        return look;
    }

    template <typename Row> static PagedRowLook lookOf(OrvatWidgetRows<Item, Row> rows)
    {
        static_assert(std::is_base_of_v<QWidget, Row>, "row widgets are QWidgets");
        PagedRowLook look;
        look.createWidget = [create = rows.create](QWidget *parent) -> QWidget * {
            return create(parent);
        };
        look.bindWidget = [bind = rows.bind](QWidget *widget, const void *item) {
            bind(static_cast<Row &>(*widget), *static_cast<const Item *>(item));
        };
        look.text = textOf(std::move(rows.text));
        return look;
    }

    static std::function<QString(const void *)> textOf(std::function<QString(const Item &)> text)
    {
        if (!text)
            return {};
        return [text = std::move(text)](const void *item) {
            return text(*static_cast<const Item *>(item));
        };
    }

    QMetaObject::Connection m_headerUpdates;
};

} // namespace orvat
