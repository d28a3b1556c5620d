/*
 * Shows the entry page of the bookmarks: two system views, the user's groups with a search field,
 * and the ways to create and manage groups. The controller's state reaches the page through a
 * subscription, and refresh() redraws everything that depends on it. The search filters the
 * snapshot already held, so typing starts no read. Navigation and the name editor run as spawned
 * coroutines, and m_editorOpen keeps a second editor from opening. The widgets must exist before
 * the first refresh(), which uses them without null checks.
 */
#include "bookmark_groups_page.h"

#include "app/components/bookmark_group/bookmark_group_flows.h"
#include "app/components/bookmark_group/bookmark_keyboard_back.h"
#include "app/components/bookmark_group/bookmark_name_editor.h"
#include "app/components/bookmark_group/bookmark_navigation_row.h"
#include "app/components/bookmark_group/bookmark_operation_feedback.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "bookmark_page_parts.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("bookmark.groups");
const QString kSystemView = QStringLiteral("系统视图，不占额度");

// An unknown count adds nothing, which keeps it apart from a real zero: 12 gives " · 12 条", 0
// gives " · 0 条" and no value gives an empty string.
QString countSuffix(const std::optional<qint64> &count)
{
    return count ? QStringLiteral(" · ") + QString::number(*count) + QStringLiteral(" 条")
                 : QString();
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// while the caller's temporary path string is gone by then. The QPointer turns null if the page is
// destroyed meanwhile.
QCoro::Task<> push(QPointer<QWidget> context, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(context, std::move(location));
    co_await std::move(pushing);
}

// Opens the name editor without a group, which is how a new one is created, and waits until it
// closes.
QCoro::Task<> edit(QPointer<BookmarkGroupsPage> page, ProviderContainer *container, bool *open)
{
    auto showing = showBookmarkNameEditor(page, *container, std::nullopt);
    co_await std::move(showing);
    // The open pointer leads to a member of the page, so it may be written only while the page
    // still exists.
    if (page)
        *open = false;
}

} // namespace

BookmarkGroupsPage::BookmarkGroupsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    using namespace bookmarkpage;
    setObjectName(QStringLiteral("bookmark-groups-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("我的收藏"));
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &BookmarkGroupsPage::leave);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("bookmark-groups-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    QWidget *header = outlinedCard(QStringLiteral("bookmark-groups-header"), body);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    QLabel *custom = label(QStringLiteral("bookmark-groups-custom"), header, 16, 700);
    custom->setText(QStringLiteral("自定义分组"));
    headerRow->addWidget(custom, 1);
    m_quota = label(QStringLiteral("bookmark-groups-quota"), header, 14, 400, true);
    m_quota->setWordWrap(false);
    headerRow->addWidget(m_quota);
    column->addWidget(header);

    m_all = new BookmarkNavigationRow(QStringLiteral("全部收藏"), kSystemView, body);
    m_all->setObjectName(QStringLiteral("bookmark-groups-all"));
    // The system views have fixed ids and go through the same open() as the user's own groups.
    connect(m_all, &QAbstractButton::clicked, this,
            [this] { open(BookmarkGroupsSnapshot::allViewId()); });
    column->addWidget(m_all);
    m_ungrouped = new BookmarkNavigationRow(QStringLiteral("未分组"), kSystemView, body);
    m_ungrouped->setObjectName(QStringLiteral("bookmark-groups-ungrouped"));
    connect(m_ungrouped, &QAbstractButton::clicked, this,
            [this] { open(BookmarkGroupsSnapshot::ungroupedViewId()); });
    column->addWidget(m_ungrouped);

    auto *section = new QHBoxLayout;
    QLabel *mine = label(QStringLiteral("bookmark-groups-section"), body, 15, 700);
    mine->setText(QStringLiteral("我的分组"));
    section->addWidget(mine, 1);
    m_manage = button(QStringLiteral("管理与排序"), QStringLiteral("bookmark-groups-manage"),
                      "text", body);
    connect(m_manage, &QPushButton::clicked, this,
            [this] { spawn(push(this, AppRoutes::bookmarkGroupsManage), kTag); });
    section->addWidget(m_manage);
    column->addLayout(section);

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("bookmark-groups-search"));
    m_search->setPlaceholderText(QStringLiteral("搜索分组"));
    m_search->setAccessibleName(QStringLiteral("搜索分组"));
    m_search->setMinimumHeight(40);
    searchRow->addWidget(m_search, 1);
    m_clear = new QToolButton(body);
    m_clear->setObjectName(QStringLiteral("bookmark-groups-search-clear"));
    m_clear->setText(QStringLiteral("×"));
    m_clear->setToolTip(QStringLiteral("清空搜索"));
    m_clear->setAccessibleName(QStringLiteral("清空搜索"));
    m_clear->setAutoRaise(true);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    // Each change of the text rebuilds the rows. Both clear buttons rely on this too: they only
    // empty the field, and the signal does the rest.
    connect(m_search, &QLineEdit::textChanged, this, &BookmarkGroupsPage::refresh);
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);

    m_progress = thinProgress(QStringLiteral("bookmark-groups-loading"), body);
    column->addWidget(m_progress);

    // The card is shown in addition to the rest of the page: after a failed reload, groups from an
    // earlier snapshot stay listed below it.
    m_errorCard = outlinedCard(QStringLiteral("bookmark-groups-load-error"), body);
    auto *errorColumn = new QVBoxLayout(m_errorCard);
    errorColumn->setContentsMargins(14, 12, 14, 12);
    m_errorText = label(QStringLiteral("bookmark-groups-load-error-text"), m_errorCard);
    errorColumn->addWidget(m_errorText);
    m_errorRetry = button(QStringLiteral("重试读取分组"),
                          QStringLiteral("bookmark-groups-load-retry"), "text", m_errorCard);
    connect(m_errorRetry, &QPushButton::clicked, this, &BookmarkGroupsPage::reload);
    errorColumn->addWidget(m_errorRetry, 0, Qt::AlignLeft);
    QLabel *errorNote =
        label(QStringLiteral("bookmark-groups-load-error-note"), m_errorCard, 12, 400, true);
    errorNote->setText(QStringLiteral("可继续进入全部收藏查看原有内容。"));
    errorColumn->addWidget(errorNote);
    column->addWidget(m_errorCard);

    m_empty = label(QStringLiteral("bookmark-groups-empty"), body, 14, 400, true);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    m_clearEmpty = button(QStringLiteral("清空搜索"), QStringLiteral("bookmark-groups-empty-clear"),
                          "text", body);
    connect(m_clearEmpty, &QPushButton::clicked, m_search, &QLineEdit::clear);
    column->addWidget(m_clearEmpty, 0, Qt::AlignHCenter);

    m_groups = new QWidget(body);
    m_groups->setObjectName(QStringLiteral("bookmark-groups-list"));
    m_groupsLayout = new QVBoxLayout(m_groups);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(8);
    column->addWidget(m_groups);

    m_feedback = new BookmarkOperationFeedback(container, {}, {}, body);
    column->addWidget(m_feedback);

    m_create = button(QStringLiteral("新建分组"), QStringLiteral("bookmark-groups-create"),
                      "filled", body);
    connect(m_create, &QPushButton::clicked, this, &BookmarkGroupsPage::createGroup);
    column->addWidget(m_create);
    QLabel *note = label(QStringLiteral("bookmark-groups-note"), body, 12, 400, true);
    note->setText(QStringLiteral("分组仅自己可见。"));
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    column->addStretch(1);

    // The frame is created before the subscriptions because refresh() calls m_scroll straight
    // away.
    m_scroll = bookmarkpage::frame(
        this, container, m_appBar, body, [this] { leave(); }, [this] { reload(); },
        QStringLiteral("bookmark-groups-scroll"));

    m_controllerSubscription =
        container.listen(bookmarkGroupControllerProvider,
                         [this](const BookmarkGroupControllerState &) { refresh(); });
    // A filter typed under one identity must not hide the groups of the next. Clearing a field
    // that has text also triggers refresh() through textChanged.
    m_identitySubscription = container.listen(
        sessionIdentityProvider, [this](const SessionIdentity &) { m_search->clear(); });
    // Draws what the controller already holds, so a known snapshot appears without waiting; the
    // read itself starts once the constructor has returned to the event loop.
    refresh();
    QTimer::singleShot(0, this, &BookmarkGroupsPage::reload);
}

BookmarkGroupsPage::~BookmarkGroupsPage() = default;

// Collects the rows from the layout in display order. Rows replaced by refresh() have left the
// layout, so they are not returned even while their deletion is pending.
QList<BookmarkNavigationRow *> BookmarkGroupsPage::groupRows() const
{
    QList<BookmarkNavigationRow *> rows;
    for (int i = 0; i < m_groupsLayout->count(); ++i) {
        if (auto *row = qobject_cast<BookmarkNavigationRow *>(m_groupsLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// Starts a read and returns at once. The result is not handled here; it comes back through the
// subscription as a call to refresh().
void BookmarkGroupsPage::reload()
{
    spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(), kTag);
}

void BookmarkGroupsPage::open(const QString &groupId)
{
    spawn(push(this, AppRoutes::bookmarkGroupPath(groupId)), kTag);
}

void BookmarkGroupsPage::leave()
{
    spawn(leaveBookmarkPage(this, AppRoutes::mine), kTag);
}

void BookmarkGroupsPage::createGroup()
{
    // A second tap while the editor is open opens nothing.
    if (m_editorOpen || !m_container.read(bookmarkGroupControllerProvider.notifier()).canCreate())
        return;
    // Set before the coroutine starts, because edit() resets it: if the editor finished at once,
    // setting it afterwards would block all later attempts.
    m_editorOpen = true;
    spawn(edit(QPointer<BookmarkGroupsPage>(this), &m_container, &m_editorOpen), kTag);
}

// Redraws the page from the controller state and the search text. It runs on each controller
// notification and on each change of the search, so it must cope with a missing snapshot.
void BookmarkGroupsPage::refresh()
{
    const BookmarkGroupControllerState &s = m_container.read(bookmarkGroupControllerProvider);
    // Ends the pull indicator after a success and after a failure alike.
    if (!s.loading)
        m_scroll->setRefreshing(false);
    const BookmarkGroupController &controller =
        m_container.read(bookmarkGroupControllerProvider.notifier());
    // Shows used and allowed groups, so 3 groups with a limit of 20 read "3 / 20". The total is
    // taken from the snapshot and not from the filtered rows, so a search does not change it.
    m_quota->setText(s.snapshot
                         ? QString::number(s.snapshot->groups.size()) + QStringLiteral(" / ") +
                               QString::number(s.snapshot->groupLimit)
                         : QString());
    m_quota->setAccessibleName(m_quota->text());
    m_ungrouped->setSubtitle(kSystemView +
                             countSuffix(s.snapshot ? s.snapshot->ungroupedCount : std::nullopt));
    // This view needs a snapshot and no load error. The row for all bookmarks is not touched here,
    // which fits the note on the error card that it can still be opened.
    m_ungrouped->setEnabled(s.snapshot && !s.loadError);
    // A failed reload does not disable managing as long as an earlier snapshot is still held.
    m_manage->setEnabled(s.snapshot.has_value());
    m_clear->setVisible(!m_search->text().isEmpty());
    m_progress->setVisible(s.loading);
    m_errorCard->setVisible(s.loadError.has_value());
    m_errorText->setText(s.loadError.value_or(QString()));
    m_errorText->setAccessibleName(m_errorText->text());
    m_errorRetry->setEnabled(!s.loading);

    // Spaces around the query and letter case are ignored: " Art " matches a group named "Smart".
    // A query of spaces alone becomes empty and lets every group through.
    const QString query = m_search->text().trimmed().toLower();
    QList<BookmarkGroup> shown;
    if (s.snapshot) {
        for (const BookmarkGroup &group : s.snapshot->groups) {
            if (query.isEmpty() || group.name.toLower().contains(query))
                shown.append(group);
        }
    }
    // Separates having no groups from finding none, since both leave the list empty. A missing
    // snapshot counts as having no groups.
    const bool none = !s.snapshot || s.snapshot->groups.isEmpty();
    m_empty->setVisible(shown.isEmpty());
    m_empty->setText(none ? QStringLiteral("还没有自定义分组") : QStringLiteral("没有匹配的分组"));
    m_empty->setAccessibleName(m_empty->text());
    // Offered only when groups exist but the search hides them all, the one case where clearing it
    // helps.
    m_clearEmpty->setVisible(shown.isEmpty() && !none);

    // At most 20 rows: rebuilt as they are, keeping the focus by group.
    QString focused;
    // The focused row is looked up before the rows are taken out, and remembered by id because the
    // widget itself will not survive.
    for (BookmarkNavigationRow *row : groupRows()) {
        if (row->hasFocus())
            focused = row->property("groupId").toString();
    }
    // takeAt() passes the layout item to the caller, so it is deleted here. The row widget is
    // hidden now and deleted later, in case the code that led to this call is still running in one
    // of its handlers.
    while (QLayoutItem *item = m_groupsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const BookmarkGroup &group : std::as_const(shown)) {
        auto *row = new BookmarkNavigationRow(
            group.name, QStringLiteral("可编辑") + countSuffix(group.count), m_groups);
        row->setObjectName(QStringLiteral("bookmark-groups-row"));
        row->setProperty("groupId", group.id);
        // The handler needs its own copy of the id, since group refers to an element of a local
        // list that ends with this call.
        const QString id = group.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { open(id); });
        m_groupsLayout->addWidget(row);
        // Children added to a visible parent start hidden, so the row is shown before it may take
        // the focus.
        row->show();
        // If the search has filtered out the group that had the focus, no row matches and the
        // focus is not given back.
        if (group.id == focused)
            row->setFocus(Qt::OtherFocusReason);
    }
    // The same condition is tested again in createGroup(), so a click that arrives after the state
    // has changed opens nothing.
    m_create->setEnabled(controller.canCreate());
}

} // namespace orvat
