/*
 * Feeds post detail rows to the paged list and steers the scrolling around them. setRows stores
 * the rows, and publish adds the heights that row widgets have asked for before it hands a copy to
 * the source. Changes of layout meet in scheduleLayoutReport, whose single queued call first
 * serves a waiting comment scroll and then reports the distance to the end. While m_holdLinked is
 * set that distance is withheld, so the thread is not told to page, until a wheel turn, mouse
 * press or key press clears the hold.
 */
#include "post_detail_list.h"

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/post_detail/post_comment_row.h"
#include "app/components/common/paged_list/row_list_source.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

PostDetailList::PostDetailList(std::shared_ptr<const PostDetailRowActions> actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_cache(makeCommentTextLayoutCache())
    , m_source(nullptr)
    , m_list(nullptr)
{
    setObjectName(QStringLiteral("post-detail-scroll"));
    auto source = std::make_unique<RowListSource<PostDetailRow>>();
    // Ownership moves into the list state below; this raw pointer is kept so that publish can
    // still replace the rows.
    m_source = source.get();
    // The callback is looked up at each reload, so onRefresh may be assigned after construction or
    // left empty.
    m_source->setOnReload([this] {
        if (onRefresh)
            onRefresh();
    });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    std::shared_ptr<const PostDetailRowActions> handlers = m_actions;
    std::shared_ptr<CommentTextLayoutCache> cache = m_cache;
    OrvatWidgetRows<PostDetailRow, PostDetailRowWidget> rows{
        .create =
            [this, handlers, cache](QWidget *parent) {
                auto *row = new PostDetailRowWidget(handlers, cache, parent);
                // A row that learns its real height reports it by key, not by widget, because
                // pooled widgets are bound to other rows later. Publishing again carries the
                // height back in through the row data.
                connect(row, &PostDetailRowWidget::heightWanted, this,
                        [this](const QString &key, int width, int height) {
                            m_measured.insert(key, {width, height});
                            publish();
                        });
                return row;
            },
        .bind = [](PostDetailRowWidget &widget, const PostDetailRow &row) { widget.bind(row); },
        .text =
            [](const PostDetailRow &row) {
                // Rows without words of their own read as their widget names itself.
                switch (row.kind) {
                case PostDetailRow::Kind::comment:
                    return row.comment.author.displayName + QStringLiteral("：") +
                           row.comment.content;
                case PostDetailRow::Kind::body:
                    return row.post.title;
                default:
                    return QString();
                }
            },
    };
    m_list = new OrvatPagedList<PostDetailRow>(std::move(state), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("post-detail-list"));
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setLoadMoreDistance(int(600));
    m_list->setAccessibleName(QStringLiteral("帖子详情"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PostDetailList::reportDistanceToEnd);
    // Keys, wheel turns and presses can arrive at the list, its viewport or its scroll bar, so all
    // three are watched for the user taking over.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_list->verticalScrollBar()->installEventFilter(this);
    // The scroll range changes when the view has laid out new rows.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &PostDetailList::scheduleLayoutReport);
    connect(m_list, &OrvatPagedListView::itemsChanged, this, &PostDetailList::scheduleLayoutReport);
    publish();
}

PostDetailList::~PostDetailList() = default;

void PostDetailList::setClock(Clock *clock)
{
    m_clock.set(clock);
    m_list->setClock(clock);
}

void PostDetailList::setRows(std::vector<PostDetailRow> rows)
{
    m_rows = std::move(rows);
    publish();
}

// Works on a copy, so m_rows stays as setRows received it. The table of measurements is rebuilt
// from the rows present: with heights stored for keys a and b but only a among the rows, b is
// forgotten, which keeps the table from growing.
void PostDetailList::publish()
{
    QHash<QString, std::pair<int, int>> measured;
    std::vector<PostDetailRow> rows = m_rows;
    for (PostDetailRow &row : rows) {
        if (const auto it = m_measured.constFind(row.key); it != m_measured.constEnd()) {
            row.measuredWidth = it->first;
            row.measuredHeight = it->second;
            measured.insert(row.key, *it);
        }
    }
    m_measured = std::move(measured);
    m_source->setRows(std::move(rows));
    scheduleLayoutReport();
}

// After the list laid out its rows: the thread hears how near the end is,
// and a comment waiting to be scrolled to gets its next attempt.
void PostDetailList::scheduleLayoutReport()
{
    // Several changes in one turn of the event loop share one queued report.
    if (m_reportScheduled)
        return;
    m_reportScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a change the scrolling causes can queue a further
            // report.
            m_reportScheduled = false;
            tryPendingScroll();
            if (m_list->isVisible())
                reportDistanceToEnd();
        },
        Qt::QueuedConnection);
}

void PostDetailList::reportDistanceToEnd()
{
    // A linked comment being held stops the report, since newer roots paged in could push it out
    // of view.
    if (!distanceToEnd || m_holdLinked)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    distanceToEnd(std::max(0, bar->maximum() - bar->value()));
}

// Only watches: the events still go on to their targets. Dropping the hold queues a report,
// because the distance was withheld until now and paging may be due.
bool PostDetailList::eventFilter(QObject *watched, QEvent *event)
{
    if (m_holdLinked) {
        switch (event->type()) {
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            // The user takes over: paging goes on from where they scroll.
            m_holdLinked = false;
            m_linkedComment.reset();
            scheduleLayoutReport();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<PostDetailRowWidget *> PostDetailList::rowWidgets() const
{
    QList<PostDetailRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<PostDetailRowWidget *>(widget))
            out.append(row);
    }
    // The order of the pooled widgets need not match their place on screen, hence the sort by
    // position.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

int PostDetailList::rowOfKey(const QString &key) const
{
    OrvatPagedListModel *model = m_list->pagedModel();
    for (int i = 0; i < model->rowCount(); ++i) {
        const PagedRow &row = model->row(i);
        // The result is a row of the list's model, which can also contain rows that are not items,
        // so it must not be used as an index into m_rows.
        if (row.kind == PagedRowKind::Item && row.entry.key == key)
            return i;
    }
    return -1;
}

QRect PostDetailList::rowRect(int row) const
{
    return m_list->visualRect(m_list->pagedModel()->index(row));
}

void PostDetailList::scrollToComment(qint64 commentId)
{
    // A new request replaces one still waiting. The hold starts at once, so paging pauses even
    // before the comment is found.
    m_pendingScroll = PendingScroll{commentId, commentScrollAttempts};
    m_holdLinked = true;
    tryPendingScroll();
}

std::optional<int> PostDetailList::alignedValue(int row) const
{
    const QRect rect = rowRect(row);
    const int viewport = m_list->viewport()->height();
    if (!rect.isValid() || rect.height() <= 0 || viewport <= 0 || !m_list->isVisible())
        return std::nullopt;
    const QScrollBar *bar = m_list->verticalScrollBar();
    const int top = rect.top() + bar->value();
    // The row's top is relative to the viewport, so adding the scroll value gives its place in the
    // content. With a top of 700 at scroll value 300 and a viewport of 800, the target is 1000 -
    // 200 = 800; if the bar ends at 650, it becomes 650.
    return std::clamp(int(std::lround(top - commentAlignment * viewport)), 0, bar->maximum());
}

void PostDetailList::tryPendingScroll()
{
    if (!m_pendingScroll) {
        keepLinkedCommentInPlace();
        return;
    }
    const int row = rowOfKey(postDetailCommentKey(m_pendingScroll->commentId));
    // Every miss counts, including the one made directly by scrollToComment, so with three
    // attempts the third miss gives up.
    if (row < 0) {
        // Not among the rows: the next few row updates may bring it.
        if (--m_pendingScroll->attemptsLeft <= 0)
            m_pendingScroll.reset();
        return;
    }
    // Not laid out (or not shown) yet: the list's next layout tries again.
    // Counting these would race the view's own delayed layout.
    const std::optional<int> target = alignedValue(row);
    if (!target)
        return;
    // The request is turned into a linked comment before the animation starts. Reports that arrive
    // while it runs then go to keepLinkedCommentInPlace, which leaves a running scroll alone.
    m_linkedComment = m_pendingScroll->commentId;
    m_pendingScroll.reset();
    QScrollBar *bar = m_list->verticalScrollBar();
    QPointer<QScrollBar> guard(bar);
    const int to = *target;
    m_scroll.start(m_clock.get(), bar->value(), to, commentScrollDuration, orvatEaseOutCubic(),
                   [this, guard, to](qreal value) {
                       if (!guard)
                           return;
                       guard->setValue(int(std::lround(value)));
                       // Rows may have moved while it ran.
                       if (value == to)
                           scheduleLayoutReport();
                   });
}

void PostDetailList::keepLinkedCommentInPlace()
{
    // Corrects the position only after the animated scroll and only until the user takes over. If
    // a picture above grows by 120 pixels, the comment's top and the target both move by 120, and
    // the bar follows without animation.
    if (!m_linkedComment || !m_holdLinked || m_scroll.isRunning())
        return;
    const int row = rowOfKey(postDetailCommentKey(*m_linkedComment));
    if (row < 0) {
        m_linkedComment.reset();
        return;
    }
    QScrollBar *bar = m_list->verticalScrollBar();
    if (const std::optional<int> target = alignedValue(row); target && *target != bar->value())
        bar->setValue(*target);
}

void PostDetailList::showCommentHeader()
{
    // Both are dropped, or the next layout report would pull the view back to the linked comment.
    m_pendingScroll.reset();
    m_linkedComment.reset();
    const int row = rowOfKey(QStringLiteral("comment-header"));
    if (row < 0)
        return;
    QScrollBar *bar = m_list->verticalScrollBar();
    const int top = rowRect(row).top() + bar->value();
    bar->setValue(std::clamp(top, 0, bar->maximum()));
}

void PostDetailList::keepOffset()
{
    QScrollBar *bar = m_list->verticalScrollBar();
    // The offset is read now and set again from a queued call, clamped to the range the bar has by
    // then.
    const int offset = bar->value();
    QPointer<QScrollBar> guard(bar);
    QMetaObject::invokeMethod(
        this,
        [guard, offset] {
            if (guard)
                guard->setValue(std::clamp(offset, 0, guard->maximum()));
        },
        Qt::QueuedConnection);
}

void PostDetailList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new height moves both the quarter line and the end of the list, so both are worked out
    // again.
    scheduleLayoutReport();
}

} // namespace orvat
