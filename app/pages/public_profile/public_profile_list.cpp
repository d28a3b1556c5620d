/*
 * Feeds a profile's rows to the paged list and remembers the sizes that row widgets ask for.
 * setRows() stores the plain rows and publish() sends a copy with the remembered sizes filled in;
 * a widget's heightWanted signal records a new size and publishes again. Sizes are held by row
 * key, so they survive new rows and the reuse of pooled widgets.
 */
#include "public_profile_list.h"

#include "app/components/common/paged_list/row_list_source.h"
#include "app/viewmodels/public_profile/public_profile_rules.h"
#include "public_profile_top.h"

#include <algorithm>

namespace orvat {

namespace {

QString rowText(const PublicProfileRow &row)
{
    switch (row.kind) {
    case PublicProfileRow::Kind::post:
        return publicProfilePostTitle(row.post);
    case PublicProfileRow::Kind::empty:
        return QStringLiteral("暂时还没有公开动态");
    case PublicProfileRow::Kind::more:
        return row.busy ? QStringLiteral("正在加载") : QStringLiteral("加载更多");
    }
    return {};
}

} // namespace

// The state takes ownership of the source, so the typed pointer is fetched before the move. It
// stays valid only while the state lives.
PublicProfileList::Made PublicProfileList::makeState()
{
    auto source = std::make_unique<RowListSource<PublicProfileRow>>();
    RowListSource<PublicProfileRow> *raw = source.get();
    return {std::make_shared<OrvatPagedListState>(std::move(source)), raw};
}

// Delegates so that one makeState() result serves both the base class, which needs the state, and
// m_source, which is set after the base is built.
PublicProfileList::PublicProfileList(PublicProfileTop *top,
                                     std::shared_ptr<const PublicProfileRowActions> actions,
                                     QWidget *parent)
    : PublicProfileList(makeState(), top, std::move(actions), parent)
{}

PublicProfileList::PublicProfileList(Made made, PublicProfileTop *top,
                                     std::shared_ptr<const PublicProfileRowActions> actions,
                                     QWidget *parent)
    : OrvatPagedList<PublicProfileRow>(
          made.state,
          OrvatWidgetRows<PublicProfileRow, PublicProfileRowWidget>{
              .create =
                  [this, actions](QWidget *rowParent) {
                      auto *row = new PublicProfileRowWidget(actions, rowParent);
                      // The list is the connection's context, so a signal can't reach it after it
                      // is destroyed.
                      QObject::connect(row, &PublicProfileRowWidget::heightWanted, this,
                                       [this](const QString &key, int width, int height) {
                                           // A later size for the same key replaces the earlier
                                           // one. A key that is no longer among the rows is
                                           // dropped again by the publish() that follows.
                                           m_measured.insert(key, {width, height});
                                           publish();
                                       });
                      return row;
                  },
              .bind = [](PublicProfileRowWidget &widget,
                         const PublicProfileRow &row) { widget.bind(row); },
              .text = rowText,
          },
          parent)
    , m_source(made.source)
    , m_top(top)
{
    setObjectName(QStringLiteral("public-profile-list"));
    setAccessibleName(QStringLiteral("个人详情"));
    // onRefresh is looked up at each reload, so it can be set after construction or left empty.
    m_source->setOnReload([this] {
        if (onRefresh)
            onRefresh();
    });
    setEndOfListShown(false);
    setFailures(PagedListFailures::Hidden);
    setInsets(QMargins(0, 0, 0, 24));
    setHeaderWidget(top);
}

PublicProfileList::~PublicProfileList() = default;

QList<PublicProfileRowWidget *> PublicProfileList::shownRows() const
{
    QList<PublicProfileRowWidget *> out;
    for (QWidget *widget : rowWidgets()) {
        // Pooled widgets that are currently hidden hold no row in view and are skipped.
        if (auto *row = qobject_cast<PublicProfileRowWidget *>(widget); row && row->isVisible())
            out.append(row);
    }
    // The pool's order says nothing about the screen, since widgets are rebound while scrolling;
    // their y position does.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

void PublicProfileList::setRows(std::vector<PublicProfileRow> rows)
{
    m_rows = std::move(rows);
    publish();
}

// Works on a copy, so m_rows and rows() stay without the sizes. With sizes known for a and b and
// only b left in the rows, b gets its size and a is forgotten; if a returns, it starts unmeasured.
void PublicProfileList::publish()
{
    std::vector<PublicProfileRow> rows = m_rows;
    QHash<QString, std::pair<int, int>> measured;
    for (PublicProfileRow &row : rows) {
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

} // namespace orvat
