/*
 * Joins the page header, the pooled post rows and the load-more footer into one scrolling list.
 * The rows given to setRows() are kept unchanged, and publish() sends the source a copy with sizes
 * filled in. Those sizes come from two places: the free space in the viewport, and the heights
 * that row widgets report once they are bound. A reported height is stored under the row's key and
 * published again, so data goes down to the widgets and sizes come back up.
 */
#include "community_list.h"

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/pages/discover/discover_row_parts.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Space above and below the button, so heightForWidth() counts it twice.
constexpr int kFooterPadding = 12;

} // namespace

CommunityListFooter::CommunityListFooter(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(QStringLiteral("加载更多"), this))
{
    setObjectName(QStringLiteral("community-list-footer"));
    m_button->setObjectName(QStringLiteral("community-load-more"));
    m_button->setAccessibleName(m_button->text());
    styleDiscoverOutlinedButton(m_button);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &CommunityListFooter::loadMore);
}

void CommunityListFooter::set(CommunityFooter footer)
{
    const bool loading = footer == CommunityFooter::loading;
    const QString text = loading ? QStringLiteral("加载中…") : QStringLiteral("加载更多");
    m_button->setText(text);
    m_button->setAccessibleName(text);
    m_button->setEnabled(!loading);
    const bool shown = footer != CommunityFooter::none;
    // Visibility is asked relative to the footer, so the answer holds even while the footer itself
    // is not on screen.
    if (m_button->isVisibleTo(this) != shown) {
        m_button->setVisible(shown);
        updateGeometry();
    }
    // The new text can change the button's size hint without the footer being resized, so the
    // button is placed again by hand. The handler ignores its event, which makes null fine here.
    resizeEvent(nullptr);
}

int CommunityListFooter::heightForWidth(int) const
{
    // A button 36 high gives 36 + 24 = 60; with the button hidden, the padding of 24 remains.
    return (m_button->isVisibleTo(this) ? m_button->sizeHint().height() : 0) + 2 * kFooterPadding;
}

QSize CommunityListFooter::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void CommunityListFooter::resizeEvent(QResizeEvent *)
{
    const int h = m_button->sizeHint().height();
    // 16 on each side: a footer 360 wide gives a button of 328. The lower bound keeps the width
    // from going negative before the footer has a real size.
    m_button->setGeometry(16, kFooterPadding, std::max(0, width() - 32), h);
}

CommunityList::CommunityList(std::shared_ptr<const CommunityRowActions> actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_source(nullptr)
    , m_list(nullptr)
    , m_header(new CommunityHeader)
    , m_footer(new CommunityListFooter)
{
    setObjectName(QStringLiteral("community-scroll"));
    auto source = std::make_unique<RowListSource<CommunityRow>>();
    // Taken before the state receives ownership of the source. The plain pointer is valid only as
    // long as that state lives.
    m_source = source.get();
    m_source->setOnReload([this] {
        // Looked up at each reload, so the page may set `onRefresh` after construction or leave it
        // empty.
        if (onRefresh)
            onRefresh();
    });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    std::shared_ptr<const CommunityRowActions> handlers = m_actions;
    OrvatWidgetRows<CommunityRow, CommunityRowWidget> rows{
        .create =
            [this, handlers](QWidget *parent) {
                auto *row = new CommunityRowWidget(handlers, parent);
                connect(row, &CommunityRowWidget::heightWanted, this,
                        [this](const QString &key, int width, int height) {
                            // Stored by row key rather than by widget, because a pooled widget
                            // shows different rows over time.
                            m_measured.insert(key, {width, height});
                            publish();
                        });
                return row;
            },
        .bind = [](CommunityRowWidget &widget, const CommunityRow &row) { widget.bind(row); },
        .text =
            [](const CommunityRow &row) {
                switch (row.kind) {
                case CommunityRow::Kind::post:
                    return row.post.title.isEmpty() ? row.post.author.displayName
                                                    : row.post.title;
                case CommunityRow::Kind::loading:
                    return QStringLiteral("加载中");
                case CommunityRow::Kind::failed:
                    return QStringLiteral("社区动态暂时加载失败");
                case CommunityRow::Kind::empty:
                    return QStringLiteral("社区里还没有动态");
                }
                return QString();
            },
    };
    m_list = new OrvatPagedList<CommunityRow>(std::move(state), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("community-list"));
    m_list->setAccessibleName(QStringLiteral("社区动态"));
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setHeaderWidget(m_header);
    m_list->setFooterWidget(m_footer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // Must come after the list exists, since publish() reads its viewport.
    publish();
}

CommunityList::~CommunityList() = default;

QList<CommunityRowWidget *> CommunityList::rowWidgets() const
{
    QList<CommunityRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        // Widgets of another type are skipped, and the rest are sorted by position because the
        // pool's order need not match the screen.
        if (auto *row = qobject_cast<CommunityRowWidget *>(widget))
            out.append(row);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

void CommunityList::setRows(std::vector<CommunityRow> rows)
{
    m_rows = std::move(rows);
    publish();
}

void CommunityList::setFooter(CommunityFooter footer)
{
    m_footer->set(footer);
    QCoreApplication::postEvent(m_footer, new QEvent(QEvent::LayoutRequest));
}

int CommunityList::fillHeight() const
{
    const int width = m_list->viewport()->width();
    // A viewport of 800 with a header of 420 and a footer of 24 leaves 356. A header taller than
    // the viewport gives 0, and the status row then falls back to its own minimum.
    return std::max(0, m_list->viewport()->height() - m_header->heightForWidth(width) -
                           m_footer->heightForWidth(width));
}

void CommunityList::publish()
{
    QCoreApplication::postEvent(m_header, new QEvent(QEvent::LayoutRequest));
    // Remembered so that resizeEvent() can tell whether the rows need publishing again.
    m_fillHeight = fillHeight();
    std::vector<CommunityRow> rows = m_rows;
    QHash<QString, std::pair<int, int>> measured;
    for (CommunityRow &row : rows) {
        if (row.kind == CommunityRow::Kind::failed || row.kind == CommunityRow::Kind::empty)
            row.fillHeight = m_fillHeight;
        // A row without an entry keeps its measured sizes at 0.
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

void CommunityList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width matters as well as the height, as the header's height follows from it. An
    // unchanged result avoids a needless publish.
    if (fillHeight() != m_fillHeight)
        publish();
}

} // namespace orvat
