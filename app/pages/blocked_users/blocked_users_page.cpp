/*
 * Runs the block list screen, which shows a loading spinner, an error panel with a retry button,
 * or the list itself. Each change in BlockedUsersState leads to refresh(), which picks the panel,
 * resolves display names, rebuilds the rows and hands them to the list's source. Input flows the
 * other way: row callbacks, buttons and the scroll bar call into the state, which holds the page
 * as its UI for confirmations and toasts. The next page is requested when the end comes near, and
 * a queued check after a refresh covers lists too short to scroll.
 */
#include "blocked_users_page.h"

#include "add_blocked_user_page.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_confirm_dialog.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

// A task that finishes at once, so a caller can await pushBlockedUsersPage() even when there is no
// page to show.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// Builds the three panels, wires the signals and only then starts the first load.
BlockedUsersPage::BlockedUsersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_add(new OrvatAppBarTextAction(QStringLiteral("添加黑名单")))
    , m_stack(new QStackedWidget)
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 28))
    , m_error(new QWidget)
    , m_retry(new QPushButton(QStringLiteral("重新加载")))
{
    setObjectName(QStringLiteral("blocked_users_page"));
    m_state = std::make_unique<BlockedUsersState>(container, static_cast<BlockedUsersUi &>(*this));
    m_add->setObjectName(QStringLiteral("blocked_users_add"));
    m_spinner->setAccessibleName(QStringLiteral("加载中"));

    auto *loadingBox = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingBox);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);

    m_error->setObjectName(QStringLiteral("blocked_users_error"));
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setSpacing(12);
    errorLayout->addStretch(1);
    auto *errorText =
        orvatTextLabel(QStringLiteral("数据加载失败"),
                       OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText), m_error);
    errorText->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText);
    m_retry->setObjectName(QStringLiteral("blocked_users_retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Outlined);
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    // Two parts of the spare height go below and one above, so the message sits higher than the
    // middle: of 300 spare pixels, 100 are above it and 200 below.
    errorLayout->addStretch(2);

    auto source = std::make_unique<RowListSource<BlockedUserRow>>();
    // Ownership moves into the list's state further down. This plain pointer is kept for refresh()
    // and is valid only while that state holds the source.
    m_source = source.get();
    // The callbacks below are stored in other objects. The guarded pointer becomes null when the
    // page is destroyed, so a late call does nothing.
    QPointer<BlockedUsersPage> self(this);
    // A pull or F5 keeps the rows while the first page reads again.
    m_source->setOnReload([self] {
        if (self)
            self->m_state->reload(false);
    });
    auto actions = std::make_shared<BlockedUserRowActions>();
    actions->unblock = [self](const QString &userId) {
        if (self)
            self->m_state->unblock(userId);
    };
    actions->loadMore = [self] {
        if (self)
            self->m_state->loadMore();
    };
    // One actions object is shared by all row widgets. The const view lets them call the handlers
    // but not replace them.
    std::shared_ptr<const BlockedUserRowActions> handlers = actions;
    OrvatWidgetRows<BlockedUserRow, BlockedUserRowWidget> rows{
        .create =
            [handlers](QWidget *parent) { return new BlockedUserRowWidget(handlers, parent); },
        .bind = [](BlockedUserRowWidget &widget, const BlockedUserRow &row) { widget.bind(row); },
        .text =
            [](const BlockedUserRow &row) {
                switch (row.kind) {
                case BlockedUserRow::Kind::heading:
                    return QStringLiteral("已屏蔽的用户");
                case BlockedUserRow::Kind::empty:
                    return QStringLiteral("暂无黑名单用户");
                case BlockedUserRow::Kind::loadMore:
                    return QStringLiteral("加载更多");
                case BlockedUserRow::Kind::loadingMore:
                    return QStringLiteral("正在加载更多");
                // Leaves the switch because a user row's text is built from its own name below,
                // while the other kinds have fixed texts.
                case BlockedUserRow::Kind::user:
                    break;
                }
                return row.displayName + QStringLiteral("，已被限制向你发送消息");
            },
    };
    m_list = new OrvatPagedList<BlockedUserRow>(
        std::make_shared<OrvatPagedListState>(std::move(source)), std::move(rows));
    m_list->setObjectName(QStringLiteral("blocked_users_list"));
    m_list->setAccessibleName(QStringLiteral("已屏蔽的用户"));
    // The page has its own end row, from blockedUserRows(), and its own error panel in the stack.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setInsets(QMargins(0, 0, 0, 16));

    // The order matters: refresh() selects by index, with 0 for loading, 1 for the error and 2 for
    // the list.
    m_stack->addWidget(loadingBox);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_list);

    auto *scaffold =
        new MineDetailScaffold(QStringLiteral("黑名单管理"), m_stack, nullptr, {}, this);
    scaffold->appBar()->addTrailingWidget(m_add);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(m_add, &OrvatAppBarTextAction::clicked, this, &BlockedUsersPage::openAddBlockedUser);
    // Uses the default argument of reload(), unlike the list's own reload above, which passes
    // false.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->reload(); });
    connect(m_state.get(), &BlockedUsersState::changed, this, &BlockedUsersPage::refresh);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &BlockedUsersPage::scrolled);
    // New rows or a resize can bring the end within reach without moving the scroll position, so
    // range changes are checked as well.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &BlockedUsersPage::scrolled);

    // Comes last so that changes reported by the first load find refresh() connected and all
    // panels in place.
    m_state->reload();
}

BlockedUsersPage::~BlockedUsersPage() = default;

// Widgets are sorted by their vertical position, so the result follows the order on screen and not
// the order in which the list hands them out.
QList<BlockedUserRowWidget *> BlockedUsersPage::rowWidgets() const
{
    QList<BlockedUserRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets())
        if (auto *row = qobject_cast<BlockedUserRowWidget *>(widget))
            out.append(row);
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

QWidget *BlockedUsersPage::shownPart() const
{
    return m_stack->currentWidget();
}

// Looks up the name data on each call, which suits a single name such as the one in
// confirmUnblock(). Loops should read it once and use the overload below.
QString BlockedUsersPage::displayNameOf(const MineBlockedUser &user) const
{
    return displayNameOf(user, m_container.read(userDisplayNameDataProvider).get());
}

QString BlockedUsersPage::displayNameOf(const MineBlockedUser &user,
                                        const UserDisplayNameData *names)
{
    // A friend remark wins over the nickname.
    UserNameQuery query;
    query.userId = user.userId;
    // Without name data the nickname is used alone. Trimming comes before the empty check, so a
    // nickname of only spaces ends up as the fallback text, and "  Ann " becomes "Ann".
    const QString name =
        names ? names->names().resolve(user.nickname, query).trimmed() : user.nickname.trimmed();
    return name.isEmpty() ? QStringLiteral("Sorv 用户") : name;
}

void BlockedUsersPage::refresh()
{
    const BlockedUsersState &state = *m_state;
    const bool nothingShown = state.users().isEmpty();
    // The spinner and the error panel appear only when there are no users to show. A reload that
    // fails with 20 users still held leaves the list up. No users, no loading and no error also
    // selects the list, which then holds the empty row.
    if (state.loading() && nothingShown)
        m_stack->setCurrentIndex(0);
    else if (!state.error().isEmpty() && nothingShown)
        m_stack->setCurrentIndex(1);
    else
        m_stack->setCurrentIndex(2);

    // Read once: a read per row made each appended page cost the whole list.
    const std::shared_ptr<UserDisplayNameData> names =
        m_container.read(userDisplayNameDataProvider);
    BlockedUserRowsInput input;
    input.users.reserve(size_t(state.users().size()));
    // The unblocking flag is looked up per user, so only the affected row's button is disabled. A
    // missing avatar address becomes an empty string.
    for (const MineBlockedUser &user : state.users())
        input.users.push_back({user.userId, displayNameOf(user, names.get()),
                               user.avatarUrl.value_or(QString()),
                               state.isUnblocking(user.userId)});
    input.hasMore = state.hasMore();
    input.loadingMore = state.loadingMore();
    m_rows = blockedUserRows(input);
    m_source->setRows(m_rows);
    // A short list never scrolls: its end is in reach at once.
    if (!m_endCheckQueued) {
        // Refreshes that follow each other before the event loop gets to the queued call share one
        // check: three changes in a row cause one layout.
        m_endCheckQueued = true;
        QMetaObject::invokeMethod(this, &BlockedUsersPage::checkEndAfterLayout,
                                  Qt::QueuedConnection);
    }
}

void BlockedUsersPage::checkEndAfterLayout()
{
    // Cleared before the early return and before scrolled(). If it stayed set, refresh() would
    // never queue a check again, including for a page that this very check causes to load.
    m_endCheckQueued = false;
    // The panel may have changed between queueing and this call.
    if (m_stack->currentWidget() != m_list)
        return;
    // The rows just set wait for the view's delayed layout; until it runs the
    // range is the old one (none at first), which would put every list's end
    // in reach. Laying out now also places the row widgets.
    m_list->doItemsLayout();
    scrolled();
}

// Runs on scroll and range changes and after the queued layout, so it can ask many times while the
// end is near. With a maximum of 1000 and a value of 900, the distance left is 100. A list that
// fits has 0 for both, so its distance is 0.
void BlockedUsersPage::scrolled()
{
    if (m_stack->currentWidget() != m_list)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    if (bar->maximum() - bar->value() < loadMoreDistance)
        m_state->loadMoreNearEnd();
}

void BlockedUsersPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come each time the page is shown again. A second connection would run refresh()
    // twice for each name change.
    if (m_namesFollowed)
        return;
    m_namesFollowed = true;
    if (const std::shared_ptr<UserDisplayNameData> names =
            m_container.read(userDisplayNameDataProvider))
        connect(names.get(), &UserDisplayNameData::changed, this, &BlockedUsersPage::refresh);
}

// Resolves the name the same way as the rows do, so the dialog and the list call the user by the
// same name. The dialog's task is returned directly, without a coroutine of its own.
QCoro::Task<bool> BlockedUsersPage::confirmUnblock(MineBlockedUser user)
{
    const QString message = QStringLiteral("移出后 ") + displayNameOf(user) +
                            QStringLiteral(" 可以再次与你建立好友关系。");
    return showMineConfirmDialog(this, QStringLiteral("移除黑名单？"), message,
                                 QStringLiteral("确认移除"));
}

void BlockedUsersPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

// The coroutine gets a guarded pointer and the container instead of depending on this, because the
// page may be destroyed while the add page is open.
void BlockedUsersPage::openAddBlockedUser()
{
    spawn(runAdd(QPointer<BlockedUsersPage>(this), &m_container),
          QStringLiteral("blocked_users.add"));
}

QCoro::Task<> BlockedUsersPage::runAdd(QPointer<BlockedUsersPage> self,
                                       ProviderContainer *container)
{
    // The container is needed only here, before the wait begins.
    QCoro::Task<std::any> pushed = pushPageForResult(self, new AddBlockedUserPage(*container));
    const std::any result = co_await std::move(pushed);
    // The pointer form of any_cast gives null for an empty result or another type instead of
    // throwing, so an add page closed without a bool counts as nothing blocked.
    const bool *blocked = std::any_cast<bool>(&result);
    // self is tested again after the wait, as the page may be gone by then. The list is read again
    // only when a block went through.
    if (self && blocked && *blocked)
        self->m_state->reload();
}

// A null context, or one for which no container is found, gives a task that is already finished,
// and no page is created.
QCoro::Task<> pushBlockedUsersPage(QWidget *context)
{
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        return nothing();
    return pushPageOver(context, new BlockedUsersPage(*container));
}

} // namespace orvat
