/*
 * Feeds the homepage's virtualised list and remembers the heights its rows ask for. The rows given
 * to setRows are kept as they came; publish copies them, writes in the remembered sizes and hands
 * the copy to the row source. When a pooled row reports another height, that size is stored under
 * the row's key and publish runs again. Scroll bar changes drive the check that asks for more rows
 * near the end.
 */
#include "creator_tab_list.h"

#include "app/components/common/paged_list/row_list_source.h"

#include <QScrollBar>
#include <algorithm>

namespace orvat {

namespace {

QString rowText(const CreatorTabRow &row)
{
    switch (row.kind) {
    case CreatorTabRow::Kind::pinned:
        return QStringLiteral("置顶 ") + row.work.title;
    case CreatorTabRow::Kind::post:
    case CreatorTabRow::Kind::communityPost:
        return creatorPostText(row.post);
    case CreatorTabRow::Kind::communityGuide:
        return QStringLiteral("「") + row.community.name + QStringLiteral("」社区规范及发帖指南");
    case CreatorTabRow::Kind::empty:
        return row.text;
    case CreatorTabRow::Kind::footer:
        // Only the end footer has words; in its other states the row's text is empty.
        return row.footer == CreatorListFooter::end ? QStringLiteral("没有更多了") : QString();
    }
    return {};
}

} // namespace

CreatorTabList::Made CreatorTabList::makeState()
{
    // The raw pointer must be taken before the move: the state then owns the source, and the list
    // keeps only this pointer for later setRows calls.
    auto source = std::make_unique<RowListSource<CreatorTabRow>>();
    RowListSource<CreatorTabRow> *raw = source.get();
    return {std::make_shared<OrvatPagedListState>(std::move(source)), raw};
}

CreatorTabList::CreatorTabList(std::shared_ptr<const CreatorTabRowActions> actions,
                               QWidget *parent)
    : CreatorTabList(makeState(), std::move(actions), parent)
{}

CreatorTabList::CreatorTabList(Made made, std::shared_ptr<const CreatorTabRowActions> actions,
                               QWidget *parent)
    : OrvatPagedList<CreatorTabRow>(
          made.state,
          OrvatWidgetRows<CreatorTabRow, CreatorTabRowWidget>{
              .create =
                  [this, actions](QWidget *rowParent) {
                      auto *row = new CreatorTabRowWidget(actions, rowParent);
                      QObject::connect(row, &CreatorTabRowWidget::heightWanted, this,
                                       [this](const QString &key, int width, int height) {
                                           m_measured.insert(key, {width, height});
                                           publish();
                                       });
                      return row;
                  },
              .bind = [](CreatorTabRowWidget &widget,
                         const CreatorTabRow &row) { widget.bind(row); },
              .text = rowText,
          },
          parent)
    , m_source(made.source)
{
    m_source->setOnReload([this] {
        if (onRefresh)
            onRefresh();
    });
    // The end of the list is told by a footer row among the rows, so the list's own note would say
    // it twice.
    setEndOfListShown(false);
    setFailures(PagedListFailures::Hidden);
    setInsets(QMargins(0, 0, 0, endSpace));
    QScrollBar *bar = verticalScrollBar();
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
    // The range also changes without any scrolling, as when rows arrive while the bar stays at 0.
    QObject::connect(bar, &QScrollBar::rangeChanged, this, [this] { checkNearEnd(); });
}

CreatorTabList::~CreatorTabList() = default;

QList<CreatorTabRowWidget *> CreatorTabList::shownRows() const
{
    QList<CreatorTabRowWidget *> out;
    for (QWidget *widget : rowWidgets()) {
        if (auto *row = qobject_cast<CreatorTabRowWidget *>(widget); row && row->isVisible())
            out.append(row);
    }
    // Pooled widgets are reused in any order, so their position on screen decides the order here.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

int CreatorTabList::distanceToEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->maximum() - bar->value();
}

void CreatorTabList::setRows(std::vector<CreatorTabRow> rows)
{
    m_rows = std::move(rows);
    publish();
}

void CreatorTabList::publish()
{
    // A size reported for a key no longer in m_rows finds no row here and is dropped with the old
    // table.
    std::vector<CreatorTabRow> rows = m_rows;
    QHash<QString, std::pair<int, int>> measured;
    for (CreatorTabRow &row : rows) {
        if (const auto it = m_measured.constFind(row.key); it != m_measured.constEnd()) {
            row.measuredWidth = it->first;
            row.measuredHeight = it->second;
            measured.insert(row.key, *it);
        }
    }
    // Rows that left the list forget what they asked for.
    m_measured = std::move(measured);
    m_source->setRows(std::move(rows));
}

void CreatorTabList::checkNearEnd()
{
    // Nothing here remembers an earlier call, so onNearEnd can run for each scroll step inside the
    // distance and must bear repeats. With a maximum of 2000 and a value of 1700, the distance is
    // 300.
    if (onNearEnd && isVisible() && distanceToEnd() < loadMoreDistance())
        onNearEnd();
}

} // namespace orvat
