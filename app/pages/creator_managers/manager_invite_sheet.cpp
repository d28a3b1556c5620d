/*
 * Runs the sheet in which a user searches friends and picks one to invite. Typing and the search
 * button drive ManagerInviteSearch; its stateChanged signal makes inviteSheetRows() turn the
 * search into a flat row list, which one painted list shows. Scrolling near the end asks for more,
 * and activating a row either retries or closes the sheet with the candidate.
 * showManagerInviteSheet() ties this together as a coroutine whose result is the candidate or
 * nothing. The search must be closed once the sheet is finished, whichever way it ends.
 */
#include "manager_invite_sheet.h"

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/widgets/provider_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kCandidateHeight = 64;
constexpr int kStatusHeight = 120;
constexpr int kFooterHeight = 48;

int rowHeight(const InviteSheetRow &row, int)
{
    switch (row.kind) {
    case InviteSheetRow::Kind::candidate:
        return kCandidateHeight;
    case InviteSheetRow::Kind::spinner:
    case InviteSheetRow::Kind::message:
        // The same kinds serve in two places, told apart by key: a spinner under loaded candidates
        // takes 48 pixels, while one standing in for the list takes 120.
        return row.key == QLatin1String("footer") ? kFooterHeight : kStatusHeight;
    case InviteSheetRow::Kind::retry:
    case InviteSheetRow::Kind::end:
        return kFooterHeight;
    }
    return kFooterHeight;
}

// Draws one row without child widgets. The painter is shared between rows, so both exits restore
// the state saved at the top; otherwise fonts, pens and brushes would leak into the next row.
void paintRow(QPainter &painter, const QRect &rect, const InviteSheetRow &row,
              const PagedRowState &state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.kind != InviteSheetRow::Kind::candidate) {
        QColor color = OrvatColors::secondaryText;
        QString text = row.text;
        // Spinner rows are built with empty text, so their wording is supplied here.
        if (row.kind == InviteSheetRow::Kind::spinner)
            text = QStringLiteral("加载中…");
        if (row.kind == InviteSheetRow::Kind::retry)
            color = OrvatColors::brand;
        painter.setFont(OrvatTextStyles::bodyMedium.font());
        painter.setPen(color);
        painter.drawText(rect, Qt::AlignCenter, text);
        painter.restore();
        return;
    }
    if (state.hovered || state.pressed)
        painter.fillRect(rect, OrvatColors::withOpacity(OrvatColors::brand, 0.05));
    const InviteCandidate &c = row.candidate;
    // Centres the 40-pixel circle vertically. In a 64-pixel row starting at 0, center().y() is 31,
    // so the circle starts at 11 and ends at pixel 50.
    const QRect avatar(rect.left() + 4, rect.center().y() - 20, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(avatar);
    painter.setPen(OrvatColors::brand);
    painter.setFont(orvatFont(16, 600));
    painter.drawText(avatar, Qt::AlignCenter, c.name.left(1));
    const QRect pill(rect.right() - 64, rect.center().y() - 15, 60, 30);
    // Leaves 8 pixels before the pill. For a 400-pixel row starting at 0, the avatar's right is 43
    // and the pill's left 335, so the text starts at 55, is 272 wide and stops at 327.
    const QRect texts(avatar.right() + 12, rect.top() + 10, pill.left() - avatar.right() - 20,
                      rect.height() - 20);
    painter.setFont(orvatFont(15, 600));
    painter.setPen(OrvatColors::text);
    const QFontMetrics nameMetrics(painter.font());
    // The name stays in the upper half even when no number fills the lower one, so names line up
    // at the same height across rows.
    painter.drawText(texts.adjusted(0, 0, 0, -texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(c.name, Qt::ElideRight, texts.width()));
    if (!c.publicNumber.isEmpty()) {
        painter.setFont(OrvatTextStyles::bodySmall.font());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(texts.adjusted(0, texts.height() / 2, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Sorv号 ") + c.publicNumber);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brand);
    // The pill is only paint with no click area of its own; activation is handled for the row as a
    // whole.
    painter.drawRoundedRect(pill, 15, 15);
    painter.setPen(OrvatColors::surface);
    painter.setFont(orvatFont(13, 600));
    painter.drawText(pill, Qt::AlignCenter, QStringLiteral("邀请"));
    painter.restore();
}

} // namespace

// Maps the search state to rows, in order of precedence: a running search hides earlier
// candidates, then comes an optional status row, then candidates, then at most one footer. It
// changes nothing in the search, so it can be called whenever a fresh list is needed for
// comparison.
std::vector<InviteSheetRow> inviteSheetRows(const ManagerInviteSearch &search)
{
    std::vector<InviteSheetRow> rows;
    const auto status = [&](InviteSheetRow::Kind kind, const QString &text) {
        rows.push_back({QStringLiteral("status"), kind, {}, text});
    };
    if (search.searching()) {
        status(InviteSheetRow::Kind::spinner, {});
        return rows;
    }
    const bool none = search.candidates().isEmpty();
    // A failed search may still have candidates. The retry row then sits above them with the
    // partial-failure wording instead of replacing them.
    if (search.searchError())
        status(InviteSheetRow::Kind::retry, none ? QStringLiteral("搜索失败，点击重试")
                                                 : QStringLiteral("部分结果加载失败，点击重试"));
    if (none) {
        if (!search.searchError())
            status(InviteSheetRow::Kind::message,
                   search.hasSearched() ? QStringLiteral("未找到匹配的好友")
                                        : QStringLiteral("输入好友昵称、完整 Sorv 号或手机号"));
        // Without candidates the status row is the whole list, so no footer is added below it.
        return rows;
    }
    // The u: prefix keeps user ids apart from the fixed keys "status" and "footer".
    for (const InviteCandidate &candidate : search.candidates())
        rows.push_back({QStringLiteral("u:%1").arg(candidate.userId),
                        InviteSheetRow::Kind::candidate,
                        candidate,
                        {}});
    // Loading wins over an earlier error, and an error over completion. If none of the three
    // holds, more pages may be waiting and no footer is shown.
    if (search.loadingMore())
        rows.push_back({QStringLiteral("footer"), InviteSheetRow::Kind::spinner, {}, {}});
    else if (search.loadMoreError())
        rows.push_back({QStringLiteral("footer"),
                        InviteSheetRow::Kind::retry,
                        {},
                        QStringLiteral("加载失败，点击重试")});
    else if (search.complete())
        rows.push_back({QStringLiteral("footer"),
                        InviteSheetRow::Kind::end,
                        {},
                        QStringLiteral("没有更多了")});
    return rows;
}

ManagerInviteSheet::ManagerInviteSheet(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("manager-invite-content"));
    // Remembers who was signed in when the sheet was built. The callback below compares against
    // it, so results for one account are not accepted after a switch to another.
    const SessionIdentity opened = container.read(sessionIdentityProvider);
    QPointer<ManagerInviteSheet> self(this);
    m_search = std::make_unique<ManagerInviteSearch>(
        container.read(friendRepositoryProvider), container.read(clockProvider), [self, opened] {
            // Answers false once the widget is destroyed, while it is hidden or has no sheet, or
            // when the session differs. The null test must come first because the other two tests
            // use the widget.
            return self && self->isOpen() &&
                   self->m_container.read(sessionIdentityProvider) == opened;
        });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(10);
    auto *title = new OrvatLabel(QStringLiteral("邀请管理员"), this);
    title->setFont(OrvatTextStyles::titleMedium.font());
    column->addWidget(title);
    auto *subtitle = new OrvatLabel(QStringLiteral("仅搜索我的好友"), this);
    subtitle->setFont(OrvatTextStyles::bodySmall.font());
    column->addWidget(subtitle);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("manager-invite-field"));
    m_field->setPlaceholderText(QStringLiteral("昵称 / 完整 Sorv 号 / 手机号"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setMinimumHeight(40);
    searchRow->addWidget(m_field, 1);
    m_searchButton = new QPushButton(QStringLiteral("搜索"), this);
    m_searchButton->setObjectName(QStringLiteral("manager-invite-search"));
    OrvatTheme::applyButtonVariant(m_searchButton, OrvatButtonVariant::Filled);
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);

    auto source = std::make_unique<RowListSource<InviteSheetRow>>();
    // Keeps a plain pointer before ownership moves into the list's state. It is borrowed, so it
    // must not be deleted here or used after that state is gone.
    m_source = source.get();
    m_list = new OrvatPagedList<InviteSheetRow>(
        std::make_shared<OrvatPagedListState>(std::move(source)),
        OrvatPaintedRows<InviteSheetRow>{
            .height = rowHeight,
            .paint = paintRow,
            .text =
                [](const InviteSheetRow &row) {
                    if (row.kind == InviteSheetRow::Kind::candidate)
                        return row.candidate.name +
                               (row.candidate.publicNumber.isEmpty()
                                    ? QString()
                                    : QStringLiteral("，Sorv号 ") + row.candidate.publicNumber) +
                               QStringLiteral("，邀请");
                    if (row.kind == InviteSheetRow::Kind::spinner)
                        return QStringLiteral("加载中");
                    return row.text;
                },
        },
        this);
    m_list->setObjectName(QStringLiteral("manager-invite-list"));
    m_list->setAccessibleName(QStringLiteral("好友"));
    // The footer and retry rows already come from inviteSheetRows(), so the list's own end marker
    // and failure display are turned off to avoid showing both.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setLoadMoreDistance(loadMoreDistance);
    m_list->setMinimumHeight(320);
    column->addWidget(m_list, 1);
    m_list->onItemActivated([this](const InviteSheetRow &row) { activate(row); });

    // textEdited fires for typing but not for setText(), so filling the field from code does not
    // count as a changed query.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_search->changed(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_search->search(); });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { m_search->search(); });
    connect(m_search.get(), &ManagerInviteSearch::stateChanged, this,
            &ManagerInviteSheet::showRows);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ManagerInviteSheet::scrolled);
    // The range changes when rows are added or the sheet is resized, even if nobody scrolls.
    // Listening to it lets a short list ask for its next page.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ManagerInviteSheet::scrolled);
    showRows();
}

ManagerInviteSheet::~ManagerInviteSheet()
{
    // Closes the search while the members still exist. choose() and showManagerInviteSheet() may
    // have closed it before, so close() has to accept repeated calls.
    m_search->close();
}

bool ManagerInviteSheet::isOpen() const
{
    return !m_sheet.isNull() && isVisible();
}

void ManagerInviteSheet::showRows()
{
    std::vector<InviteSheetRow> rows = inviteSheetRows(*m_search);
    // Equal rows mean nothing visible changed, so the source is left alone and no layout is
    // queued.
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_source->setRows(std::move(rows));
    // Layout waits for the event loop, so it runs after the current signal has been handled. The
    // scroll test follows because its result depends on the new range; a page that does not fill
    // the view then loads another.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<ManagerInviteSheet>(this)] {
            if (!self)
                return;
            self->m_list->doItemsLayout();
            self->scrolled();
        },
        Qt::QueuedConnection);
}

void ManagerInviteSheet::scrolled()
{
    // Status rows alone must not trigger paging, since there is no first page to continue from.
    if (m_search->candidates().isEmpty())
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    // With a maximum of 1000, a value of 730 leaves 270 and asks for more, while 720 leaves
    // exactly 280 and does not. A list that fits entirely has 0 left and asks at once. Repeated
    // calls are not filtered here.
    if (bar->maximum() - bar->value() < loadMoreDistance)
        m_search->more();
}

void ManagerInviteSheet::activate(const InviteSheetRow &row)
{
    switch (row.kind) {
    case InviteSheetRow::Kind::candidate:
        choose(row.candidate);
        break;
    case InviteSheetRow::Kind::retry:
        // The footer retry repeats just the next page; the status retry runs the whole search
        // again.
        if (row.key == QLatin1String("footer"))
            m_search->retryMore();
        else
            m_search->search();
        break;
    default:
        break;
    }
}

void ManagerInviteSheet::choose(const InviteCandidate &candidate)
{
    if (!m_sheet || !isOpen())
        return;
    // Stops the search before the sheet starts closing. The candidate travels in a std::any and
    // must stay an InviteCandidate, since the awaiting coroutine casts to exactly that type.
    m_search->close();
    m_sheet->close(std::any(candidate));
}

// Returns nothing when there is no context widget or no provider container around it, as well as
// when the sheet is dismissed.
QCoro::Task<std::optional<InviteCandidate>> showManagerInviteSheet(QWidget *context)
{
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        co_return std::nullopt;
    auto *content = new ManagerInviteSheet(*container);
    auto *sheet = new OrvatBottomSheet(content);
    sheet->setObjectName(QStringLiteral("manager-invite-sheet"));
    sheet->setMaxHeightFraction(0.8);
    // Must happen before the sheet is shown: until it is set, isOpen() is false and the search
    // callback refuses.
    content->setSheet(sheet);
    // The content may be destroyed while the coroutine waits, so it is reached through a QPointer
    // afterwards.
    QPointer<ManagerInviteSheet> kept(content);
    QCoro::Task<std::any> showing = showOrvatBottomSheet(context, sheet);
    const std::any chosen = co_await std::move(showing);
    if (kept)
        kept->search().close();
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing, so a dismissal falls through to nullopt.
    if (const auto *candidate = std::any_cast<InviteCandidate>(&chosen))
        co_return *candidate;
    co_return std::nullopt;
}

} // namespace orvat
