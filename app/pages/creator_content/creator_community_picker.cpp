/*
 * Shows a dialog with a scrolling list of communities and hands the chosen one back to a waiting
 * coroutine. Fetched pages collect in the dialog's members, and showRows rebuilds the whole row
 * list from those members when a load starts or ends. Loads come from the constructor, from
 * scrolling and from a tap on the footer; they go through loadMore, which lets one run at a time.
 * A rebuild that changes the rows queues another look at the scroll position, so short pages are
 * followed by more until the list is long enough, the pages run out or a load fails.
 */
#include "creator_community_picker.h"

#include "app/api/creator_content/creator_content_repository.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kRowHeight = 48;
// At 48 pixels a row, 320 holds six rows and 32 pixels of a seventh.
constexpr int kListHeight = 320;

void paintRow(QPainter &painter, const QRect &rect, const CommunityPickerRow &row,
              const PagedRowState &state)
{
    // The font, pen and render hint set below are undone by the restore at the end, so they don't
    // carry over to whatever this painter draws next.
    painter.save();
    if (state.hovered || state.pressed)
        painter.fillRect(rect, OrvatColors::withOpacity(OrvatColors::brand, 0.06));
    QString text;
    QColor color = OrvatColors::text;
    Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft;
    switch (row.kind) {
    case CommunityPickerRow::Kind::community:
        text = row.community.name;
        color = row.current ? OrvatColors::brand : OrvatColors::text;
        break;
    case CommunityPickerRow::Kind::loading:
        text = QStringLiteral("加载中…");
        color = OrvatColors::secondaryText;
        align = Qt::AlignCenter;
        break;
    case CommunityPickerRow::Kind::more:
        text = QStringLiteral("加载更多");
        color = OrvatColors::brand;
        align = Qt::AlignCenter;
        break;
    case CommunityPickerRow::Kind::failed:
        text = row.text + QStringLiteral("  重试");
        color = OrvatColors::destructive;
        align = Qt::AlignCenter;
        break;
    }
    QFont font = OrvatTextStyles::bodyMedium.font();
    font.setWeight(row.current ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(color);
    // The current row gives up 28 pixels on the right for its check mark. The mark is centred 14
    // pixels from the edge and reaches 6 to either side, so it covers 8 to 20 pixels from the
    // edge, and a long name is elided before it.
    const QRect textRect = rect.adjusted(4, 0, row.current ? -28 : -4, 0);
    painter.drawText(textRect, int(align),
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    if (row.current) {
        // A check mark at the end of the current entry.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(rect.right() - 14, rect.center().y());
        const QPolygonF check(
            QList<QPointF>{c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(6, -5)});
        painter.drawPolyline(check);
    }
    painter.restore();
}

} // namespace

CreatorCommunityPicker::CreatorCommunityPicker(std::shared_ptr<CreatorContentRepository> repository,
                                               std::optional<qint64> creatorId,
                                               std::optional<ManagedCommunity> current,
                                               QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , m_repository(std::move(repository))
    , m_creatorId(creatorId)
    , m_current(std::move(current))
{
    setObjectName(QStringLiteral("creator-community-picker"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *title = new OrvatLabel(QStringLiteral("选择社区"), content);
    title->setFont(OrvatTextStyles::titleMedium.font());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto source = std::make_unique<RowListSource<CommunityPickerRow>>();
    // The list state takes ownership of the source in the next statement, so the plain pointer has
    // to be fetched before the move. showRows replaces the rows through it; it must not be deleted
    // here.
    m_source = source.get();
    m_list = new OrvatPagedList<CommunityPickerRow>(
        std::make_shared<OrvatPagedListState>(std::move(source)),
        OrvatPaintedRows<CommunityPickerRow>{
            .height = [](const CommunityPickerRow &, int) { return kRowHeight; },
            .paint = paintRow,
            .text =
                [](const CommunityPickerRow &row) {
                    switch (row.kind) {
                    case CommunityPickerRow::Kind::community:
                        return row.current ? row.community.name + QStringLiteral("，已选择")
                                           : row.community.name;
                    case CommunityPickerRow::Kind::loading:
                        return QStringLiteral("加载中");
                    case CommunityPickerRow::Kind::more:
                        return QStringLiteral("加载更多");
                    case CommunityPickerRow::Kind::failed:
                        // Leaves the switch for the return below, which reads out the failure
                        // text.
                        break;
                    }
                    return row.text + QStringLiteral("，重试");
                },
        },
        content);
    m_list->setObjectName(QStringLiteral("creator-community-picker-list"));
    m_list->setAccessibleName(QStringLiteral("选择社区"));
    // The footer row already tells about loading, failure and further pages, so the list's own end
    // and failure displays are turned off.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setLoadMoreDistance(loadMoreDistance);
    m_list->setFixedHeight(kListHeight);
    column->addWidget(m_list);
    m_list->onItemActivated([this](const CommunityPickerRow &row) { activate(row); });

    m_close = new QPushButton(QStringLiteral("关闭"), content);
    m_close->setObjectName(QStringLiteral("creator-community-picker-close"));
    OrvatTheme::applyButtonVariant(m_close, OrvatButtonVariant::Outlined);
    column->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    setContent(content);

    // The range can change while the value stays put, for instance when rows are added below, so
    // both signals lead to the same check.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CreatorCommunityPicker::scrolled);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CreatorCommunityPicker::scrolled);
    // Runs last because loadMore calls showRows, which needs m_source and m_list.
    loadMore();
}

CreatorCommunityPicker::~CreatorCommunityPicker() = default;

void CreatorCommunityPicker::loadMore()
{
    // m_loading is set before the rows are rebuilt and the request starts, so a scroll signal
    // raised meanwhile ends here instead of asking for the same page twice. An earlier failure
    // doesn't block the call, which is what makes a retry work.
    if (m_loading || !m_hasMore)
        return;
    m_loading = true;
    m_error.reset();
    showRows();
    spawn(runLoad(this, ++m_generation, m_cursor), QStringLiteral("creator_content.picker"));
}

// Fetches one page and appends it. QCoro tasks start running at the call, so self is still alive
// up to the co_await; after it, the dialog may be gone. A failed load leaves m_cursor and
// m_hasMore untouched, so the retry asks for the same page again.
QCoro::Task<> CreatorCommunityPicker::runLoad(QPointer<CreatorCommunityPicker> self,
                                              quint64 generation, std::optional<QString> cursor)
{
    // This copy keeps the repository alive during the request even if the dialog is destroyed.
    std::shared_ptr<CreatorContentRepository> repository = self->m_repository;
    std::optional<CursorPage<ManagedCommunity>> page;
    std::optional<QString> error;
    try {
        page = co_await repository->communities(self->m_creatorId, cursor);
    } catch (const ApiException &failure) {
        error = failure.message();
    } catch (...) {
        error = QStringLiteral("加载失败");
    }
    // The null test must come first, since the generation is read through self. A result is
    // applied only when its number is still the latest one handed out by loadMore.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_loading = false;
    if (page) {
        self->m_communities.append(page->items);
        self->m_cursor = page->nextCursor;
        // A page without a cursor to follow ends the list.
        self->m_hasMore = page->hasMore && page->nextCursor.has_value();
    } else {
        self->m_error = error;
    }
    self->showRows();
}

// Builds the fixed first entry, the communities fetched so far and at most one footer. The footer
// keeps the same key in all its forms.
void CreatorCommunityPicker::showRows()
{
    std::vector<CommunityPickerRow> rows;
    // With no current community the id is 0, which marks the first entry as current.
    const qint64 currentId = m_current ? m_current->id : 0;
    const ManagedCommunity all = ManagedCommunity::all();
    rows.push_back(
        {QStringLiteral("c:0"), CommunityPickerRow::Kind::community, all, currentId == 0, {}});
    for (const ManagedCommunity &community : m_communities) {
        rows.push_back({QStringLiteral("c:%1").arg(community.id),
                        CommunityPickerRow::Kind::community,
                        community,
                        community.id == currentId,
                        {}});
    }
    // The order matters: during a load m_hasMore is still true, and after a failure it is too, so
    // the "more" footer has to be tested last.
    if (m_loading)
        rows.push_back(
            {QStringLiteral("footer"), CommunityPickerRow::Kind::loading, {}, false, {}});
    else if (m_error)
        rows.push_back(
            {QStringLiteral("footer"), CommunityPickerRow::Kind::failed, {}, false, *m_error});
    else if (m_hasMore)
        rows.push_back({QStringLiteral("footer"), CommunityPickerRow::Kind::more, {}, false, {}});
    // Unchanged rows end here, so no further layout and scroll check is queued.
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_source->setRows(std::move(rows));
    // The check waits for the event loop, then forces the layout so that the scroll range matches
    // the new rows. If a first page brings three communities, the five rows with the footer take
    // 240 of the 320 pixels, nothing can be scrolled, and this check is what loads the next page.
    // The dialog may be deleted before the call runs, hence the QPointer.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<CreatorCommunityPicker>(this)] {
            if (!self)
                return;
            self->m_list->doItemsLayout();
            self->scrolled();
        },
        Qt::QueuedConnection);
}

void CreatorCommunityPicker::activate(const CommunityPickerRow &row)
{
    switch (row.kind) {
    case CommunityPickerRow::Kind::community:
        choose(row.community);
        break;
    case CommunityPickerRow::Kind::more:
        loadMore();
        break;
    // loadMore accepts this tap although scrolled stays idle after a failure.
    case CommunityPickerRow::Kind::failed:
        m_error.reset();
        loadMore();
        break;
    case CommunityPickerRow::Kind::loading:
        break;
    }
}

void CreatorCommunityPicker::choose(const ManagedCommunity &community)
{
    // The std::any must hold exactly a ManagedCommunity, because showCreatorCommunityPicker casts
    // back to that type.
    close(std::any(community));
}

void CreatorCommunityPicker::scrolled()
{
    // A failure stops automatic loading until the footer is tapped; otherwise a failing request
    // would be repeated by each scroll or layout.
    if (m_loading || m_error || !m_hasMore)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    // With a maximum of 1000, a value of 821 leaves 179 pixels and loads, while 820 leaves 180 and
    // doesn't.
    if (bar->maximum() - bar->value() < loadMoreDistance)
        loadMore();
}

QCoro::Task<std::optional<ManagedCommunity>>
showCreatorCommunityPicker(QWidget *context, std::optional<qint64> creatorId,
                           std::optional<ManagedCommunity> current)
{
    // Without a context or a container around it there is no repository to read, and the caller
    // gets the same empty result as for a dialog closed without a choice.
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        co_return std::nullopt;
    auto *picker = new CreatorCommunityPicker(container->read(creatorCommentRepositoryProvider),
                                              creatorId, std::move(current));
    QCoro::Task<std::any> showing = showOrvatDialog(context, picker);
    const std::any chosen = co_await std::move(showing);
    // The pointer form of any_cast gives null for an empty std::any instead of throwing, so
    // closing without a choice falls through to nullopt.
    if (const auto *community = std::any_cast<ManagedCommunity>(&chosen))
        co_return *community;
    co_return std::nullopt;
}

} // namespace orvat
