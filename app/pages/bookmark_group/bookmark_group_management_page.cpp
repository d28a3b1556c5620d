/*
 * Shows the bookmark groups as cards whose order the user changes in a local draft and sends to
 * the controller as one reorder. Data comes in through the controller subscription: refresh()
 * folds each snapshot into the draft and rebuilds the cards from it, and moveGroup() and
 * dropGroup() change the draft and call refresh() again. Rename, delete, save and leave run as
 * coroutines that hold the page by QPointer, because it may be destroyed while they wait.
 * Navigation away passes the router's guard, so m_allowPop must be set before leaveNow() is
 * called.
 */
#include "bookmark_group_management_page.h"

#include "app/components/bookmark_group/bookmark_confirmations.h"
#include "app/components/bookmark_group/bookmark_group_card.h"
#include "app/components/bookmark_group/bookmark_group_flows.h"
#include "app/components/bookmark_group/bookmark_keyboard_back.h"
#include "app/components/bookmark_group/bookmark_name_editor.h"
#include "app/components/bookmark_group/bookmark_operation_feedback.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "bookmark_page_parts.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("bookmark.manage");

// The handle a card is dragged by within the column. Alt+Up and Alt+Down on
// it move the card too, for those who do not drag.
class DragHandle : public QToolButton
{
public:
    // The handle knows nothing of the list: it reports a drop as a global screen point through
    // dropped, and a keyboard move as -1 or +1 through moved. The page turns these into
    // dropGroup() and moveGroup().
    DragHandle(const QString &groupName, std::function<void(QPoint)> dropped,
               std::function<void(int)> moved, QWidget *parent)
        : QToolButton(parent)
        , m_dropped(std::move(dropped))
        , m_moved(std::move(moved))
    {
        setObjectName(QStringLiteral("bookmark-manage-handle"));
        setText(QStringLiteral("⠿"));
        setAccessibleName(QStringLiteral("拖动") + groupName + QStringLiteral("排序"));
        setToolTip(accessibleName());
        setAutoRaise(true);
        setCursor(Qt::OpenHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isEnabled()) {
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        // The event is accepted without calling QToolButton, so a mouse press neither triggers a
        // click nor reaches the card behind. Qt keeps sending the mouse events of a held button to
        // the widget that was pressed, so the release arrives here even when the pointer is over
        // another card.
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // A release without a left press before it, such as one of the right button, moves
        // nothing.
        if (!m_dragging)
            return;
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        // This comes last, after the drag state is reset, because the callback may rebuild the
        // list and schedule this very handle for deletion.
        m_dropped(event->globalPosition().toPoint());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The modifiers must equal Alt exactly: Ctrl+Alt+Up, or a plain arrow key, goes on to
        // QToolButton.
        if (event->modifiers() == Qt::AltModifier &&
            (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            event->accept();
            m_moved(event->key() == Qt::Key_Up ? -1 : +1);
            return;
        }
        QToolButton::keyPressEvent(event);
    }

private:
    std::function<void(QPoint)> m_dropped;
    std::function<void(int)> m_moved;
    bool m_dragging = false;
};

// The tip also serves as the accessible name, since a bare arrow glyph would tell a screen reader
// neither the action nor the group. The key becomes the object name, by which refresh() finds the
// same button again after a rebuild.
QToolButton *arrow(const QString &text, const QString &tip, const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

// Answers the router's question whether the page may go. While m_allowPop is unset it answers no
// and starts leave(), which asks the user if needed, sets the flag and navigates again; that
// second attempt gets a yes here. A page that is already gone blocks nothing.
QCoro::Task<bool> guardLeave(QPointer<BookmarkGroupManagementPage> self)
{
    if (!self || self->allowPop())
        co_return true;
    self->leave();
    co_return false;
}

} // namespace

// The widgets and the scroll frame are built before the subscriptions and the first refresh(),
// because refresh() writes to nearly all of them without null checks.
BookmarkGroupManagementPage::BookmarkGroupManagementPage(ProviderContainer &container,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    using namespace bookmarkpage;
    setObjectName(QStringLiteral("bookmark-group-management-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("管理分组"));
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            &BookmarkGroupManagementPage::leave);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    QLabel *heading = label(QStringLiteral("bookmark-manage-heading"), body, 16, 700);
    heading->setText(QStringLiteral("按常用顺序摆放"));
    column->addWidget(heading);
    m_stateLine = label(QStringLiteral("bookmark-manage-state"), body, 13, 400, true);
    column->addWidget(m_stateLine);
    m_progress = thinProgress(QStringLiteral("bookmark-manage-loading"), body);
    column->addWidget(m_progress);

    m_errorCard = outlinedCard(QStringLiteral("bookmark-manage-load-error"), body);
    auto *errorRow = new QHBoxLayout(m_errorCard);
    errorRow->setContentsMargins(14, 10, 10, 10);
    m_errorText = label(QStringLiteral("bookmark-manage-load-error-text"), m_errorCard);
    errorRow->addWidget(m_errorText, 1);
    m_errorRetry = button(QStringLiteral("重试"), QStringLiteral("bookmark-manage-load-retry"),
                          "text", m_errorCard);
    connect(m_errorRetry, &QPushButton::clicked, this, &BookmarkGroupManagementPage::reload);
    errorRow->addWidget(m_errorRetry);
    column->addWidget(m_errorCard);

    m_list = new QWidget(body);
    m_list->setObjectName(QStringLiteral("bookmark-manage-list"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);

    // A reorder settled by a later check leaves the page like a save.
    m_feedback = new BookmarkOperationFeedback(container, [this] {
        // The controller's pending command can also be something other than a reorder, and
        // settling one of those must not close the page. refresh() sets this flag from the kind of
        // the last pending command it saw.
        if (!m_pendingReorder)
            return;
        m_allowPop = true;
        leaveNow();
    });
    m_feedback->setParent(body);
    column->addWidget(m_feedback);
    m_save =
        button(QStringLiteral("保存顺序"), QStringLiteral("bookmark-manage-save"), "filled", body);
    connect(m_save, &QPushButton::clicked, this, &BookmarkGroupManagementPage::save);
    column->addWidget(m_save);
    column->addStretch(1);

    m_scroll = bookmarkpage::frame(
        this, container, m_appBar, body, [this] { leave(); }, [this] { reload(); },
        QStringLiteral("bookmark-manage-scroll"));

    m_controllerSubscription =
        container.listen(bookmarkGroupControllerProvider,
                         [this](const BookmarkGroupControllerState &) { refresh(); });
    m_identitySubscription =
        container.listen(sessionIdentityProvider, [this](const SessionIdentity &) {
            // Leaving waits for the next turn of the event loop, so the page is not taken away in
            // the middle of the container's notification. With the page as the timer's context,
            // the call is dropped if the page is destroyed first. An identity change leaves
            // without asking, even with an unsaved order.
            QTimer::singleShot(0, this, [this] {
                m_allowPop = true;
                leaveNow();
            });
        });
    // The state the controller already holds is drawn at once; the fresh read starts only after
    // the constructor has returned to the event loop.
    refresh();
    QTimer::singleShot(0, this, &BookmarkGroupManagementPage::reload);
}

BookmarkGroupManagementPage::~BookmarkGroupManagementPage() = default;

void BookmarkGroupManagementPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The guard is set once per page. If no router is found, or it does not take the guard, the
    // flag stays false and the next show tries again.
    if (m_guardInstalled)
        return;
    // The router asks before the back button, Alt+Left or the mouse's back
    // button take the page away.
    if (Router *router = Router::of(this)) {
        // The guard captures a QPointer instead of this, so a call after the page's destruction
        // sees null and not a dangling pointer.
        const QPointer<BookmarkGroupManagementPage> self(this);
        m_guardInstalled = router->setLeaveGuard(this, [self] { return guardLeave(self); });
    }
}

// Tells whether the order may be changed now: the controller must accept submissions and the
// snapshot must permit reordering. The snapshot is read as soon as the gate is open, so one must
// be loaded by then; refresh() tests for it before calling.
bool BookmarkGroupManagementPage::editingAllowed() const
{
    const BookmarkGroupController &controller =
        m_container.read(bookmarkGroupControllerProvider.notifier());
    return controller.submissionGateOpen() && controller.snapshot()->canReorder;
}

// Reads the cards from the layout, not from the children of m_list, because replaced cards remain
// children until their deferred deletion runs. An index in this list is therefore a position on
// screen.
QList<QWidget *> BookmarkGroupManagementPage::cards() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (QWidget *widget = m_listLayout->itemAt(i)->widget())
            out.append(widget);
    }
    return out;
}

void BookmarkGroupManagementPage::reload()
{
    spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(), kTag);
}

bool BookmarkGroupManagementPage::mayPopDirectly() const
{
    return m_allowPop || ((!m_draft || !m_draft->dirty()) &&
                          !m_container.read(bookmarkGroupControllerProvider).pending);
}

// Moves a group by its id, with delta -1 for up and +1 for down. The arrow buttons and the
// handle's Alt keys both end here, and the permission is tested again because it may have changed
// since the controls were enabled.
void BookmarkGroupManagementPage::moveGroup(const QString &groupId, int delta)
{
    if (!m_draft || !editingAllowed())
        return;
    m_draft->move(groupId, delta);
    refresh();
    // The keyboard stays on the handle of the card it moved.
    for (QWidget *card : cards()) {
        // refresh() has replaced the cards, so the handle is looked up anew through the groupId
        // property. This also moves the focus to the handle when an arrow button was used, as that
        // button may now be disabled at the end of the list.
        if (card->property("groupId").toString() == groupId) {
            if (auto *handle =
                    card->findChild<QToolButton *>(QStringLiteral("bookmark-manage-handle")))
                handle->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Here from is the group's index in the draft and to is the gap it was dropped into, counted with
// the dragged card still in place. With three cards, to therefore runs from 0 to 3.
void BookmarkGroupManagementPage::dropGroup(qsizetype from, qsizetype to)
{
    if (!m_draft || !editingAllowed())
        return;
    m_draft->reorder(from, to);
    refresh();
}

// Redraws the page from the controller state and the draft. It runs on each controller
// notification and after each change to the draft, and it replaces all cards, so no caller may
// keep a card pointer across it.
void BookmarkGroupManagementPage::refresh()
{
    const BookmarkGroupControllerState &s = m_container.read(bookmarkGroupControllerProvider);
    // Ends the pull indicator whether the read succeeded or failed.
    if (!s.loading)
        m_scroll->setRefreshing(false);
    if (s.snapshot) {
        // The first snapshot starts the draft. Later ones are reconciled into it instead of
        // replacing it, since a notification can arrive while the user has an unsaved order.
        if (!m_draft)
            m_draft.emplace(*s.snapshot);
        else
            m_draft->reconcile(*s.snapshot);
    }
    // Remembered past the settling, when `pending` is gone already.
    if (s.pending)
        m_pendingReorder = s.pending->kind == BookmarkGroupCommand::reorderGroupsKind();
    const bool dirty = m_draft && m_draft->dirty();
    m_stateLine->setText(dirty ? QStringLiteral("顺序尚未保存；改名和删除会各自保存。")
                               : QStringLiteral("调整后点击保存，返回可放弃更改。"));
    m_stateLine->setAccessibleName(m_stateLine->text());
    m_progress->setVisible(s.loading);
    m_errorCard->setVisible(s.loadError.has_value());
    m_errorText->setText(s.loadError.value_or(QString()));
    m_errorText->setAccessibleName(m_errorText->text());
    m_errorRetry->setEnabled(!s.loading);

    // Two levels of permission: rename and delete need only an open submission gate, while the
    // handle, the arrows and saving also need the snapshot's canReorder.
    const bool gate =
        m_container.read(bookmarkGroupControllerProvider.notifier()).submissionGateOpen();
    const bool editing = s.snapshot && editingAllowed();
    QString focusedKey;
    QString focusedGroup;
    // The focused control is about to be deleted, so it is remembered as an object name plus a
    // group id. Both are needed, as the controls of different cards share the same object names.
    if (QWidget *focus = QApplication::focusWidget(); focus && m_list->isAncestorOf(focus)) {
        focusedKey = focus->objectName();
        // Climbs from the focused control towards the list; the card on that path carries the
        // groupId property.
        for (QWidget *w = focus; w && w != m_list; w = w->parentWidget()) {
            if (w->property("groupId").isValid())
                focusedGroup = w->property("groupId").toString();
        }
    }
    // takeAt() hands over the layout item, which must be deleted here, but not its widget. The
    // widget is hidden at once and deleted later, because refresh() may be running inside a click
    // or drop handler of one of these very cards.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QStringList order = m_draft ? m_draft->current() : QStringList();
    for (qsizetype i = 0; s.snapshot && i < order.size(); ++i) {
        const std::optional<BookmarkGroup> group = s.snapshot->group(order.at(i));
        // The draft supplies the order and the snapshot the group's data; an id the snapshot does
        // not know gets no card.
        if (!group)
            continue;
        const QString id = group->id;
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *handle = new DragHandle(
            group->name,
            [this, i](QPoint global) {
                // The drop point is mapped into the list, the same coordinates as the cards'
                // geometry. The first card whose centre lies below the point is the one to insert
                // before; if there is none, the target is the end. With centres at y 20, 70 and
                // 120, a drop at 60 gives 1, a drop at 130 gives 3 and a drop above the list gives
                // 0.
                const QPoint at = m_list->mapFromGlobal(global);
                const QList<QWidget *> shown = cards();
                qsizetype to = shown.size();
                for (qsizetype k = 0; k < shown.size(); ++k) {
                    if (at.y() < shown.at(k)->geometry().center().y()) {
                        to = k;
                        break;
                    }
                }
                dropGroup(i, to);
            },
            [this, id](int delta) { moveGroup(id, delta); }, inner);
        handle->setEnabled(editing);
        row->addWidget(handle);
        OrvatLabel *name = bookmarkpage::label(QStringLiteral("bookmark-manage-name"), inner, 15, 600);
        name->setText(group->name);
        name->setWordWrap(false);
        row->addWidget(name, 1);
        QPushButton *renameButton = bookmarkpage::button(
            QStringLiteral("改名"), QStringLiteral("bookmark-manage-rename"), "text", inner);
        renameButton->setAccessibleName(QStringLiteral("改名") + group->name);
        renameButton->setEnabled(gate);
        connect(renameButton, &QPushButton::clicked, this, [this, id] { rename(id); });
        row->addWidget(renameButton);
        QPushButton *deleteButton = bookmarkpage::button(
            QStringLiteral("删除"), QStringLiteral("bookmark-manage-delete"), "text", inner);
        deleteButton->setAccessibleName(QStringLiteral("删除") + group->name);
        deleteButton->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::error.name()));
        deleteButton->setEnabled(gate);
        connect(deleteButton, &QPushButton::clicked, this, [this, id] { remove(id); });
        row->addWidget(deleteButton);
        QToolButton *up = arrow(QStringLiteral("↑"), QStringLiteral("上移") + group->name,
                                QStringLiteral("bookmark-manage-up"), inner);
        // The first card cannot go up and the last cannot go down: of three groups, i = 2 fails
        // the test 2 + 1 < 3 made for the down arrow.
        up->setEnabled(editing && i > 0);
        connect(up, &QToolButton::clicked, this, [this, id] { moveGroup(id, -1); });
        row->addWidget(up);
        QToolButton *down = arrow(QStringLiteral("↓"), QStringLiteral("下移") + group->name,
                                  QStringLiteral("bookmark-manage-down"), inner);
        down->setEnabled(editing && i + 1 < order.size());
        connect(down, &QToolButton::clicked, this, [this, id] { moveGroup(id, +1); });
        row->addWidget(down);

        auto *card = new BookmarkGroupCard(inner, false, m_list);
        card->setObjectName(QStringLiteral("bookmark-manage-card"));
        // The id is kept on the card so that moveGroup() and the focus search above can tell which
        // group a widget belongs to.
        card->setProperty("groupId", id);
        card->setAccessibleName(group->name);
        m_listLayout->addWidget(card);
        // A child created under a visible parent starts hidden, so the card is shown before the
        // focus is given back.
        card->show();
        if (id == focusedGroup && !focusedKey.isEmpty()) {
            // The same control on the new card takes the focus, unless it has become disabled, as
            // the up arrow does once its card reaches the top.
            if (QWidget *again = card->findChild<QWidget *>(focusedKey);
                again && again->isEnabled())
                again->setFocus(Qt::OtherFocusReason);
        }
    }
    m_save->setEnabled(editing && dirty);
}

void BookmarkGroupManagementPage::rename(const QString &groupId)
{
    spawn(runRename(QPointer<BookmarkGroupManagementPage>(this), groupId), kTag);
}

// Opens the name editor for one existing group. The function is static and holds a QPointer, so
// the page may be destroyed while the editor is open.
QCoro::Task<> BookmarkGroupManagementPage::runRename(QPointer<BookmarkGroupManagementPage> self,
                                                     QString groupId)
{
    // Ignores a second press while an editor is open. The flag is set only after all early
    // returns, so none of them can leave it stuck.
    if (!self || self->m_renaming)
        co_return;
    const auto &snapshot = self->m_container.read(bookmarkGroupControllerProvider).snapshot;
    // The group is copied out before the wait; the snapshot reference points into controller state
    // that may change while the editor is shown.
    const std::optional<BookmarkGroup> group = snapshot ? snapshot->group(groupId) : std::nullopt;
    if (!group)
        co_return;
    self->m_renaming = true;
    auto showing = showBookmarkNameEditor(self, self->m_container, group);
    co_await std::move(showing);
    if (self)
        self->m_renaming = false;
}

void BookmarkGroupManagementPage::remove(const QString &groupId)
{
    spawn(runRemove(QPointer<BookmarkGroupManagementPage>(this), groupId), kTag);
}

// Follows the same pattern as runRename(), with a flag of its own so that a second delete cannot
// start while one is waiting. The page leaves the removal of the card to the refresh() that a new
// snapshot brings.
QCoro::Task<> BookmarkGroupManagementPage::runRemove(QPointer<BookmarkGroupManagementPage> self,
                                                     QString groupId)
{
    if (!self || self->m_removing)
        co_return;
    const auto &snapshot = self->m_container.read(bookmarkGroupControllerProvider).snapshot;
    const std::optional<BookmarkGroup> group = snapshot ? snapshot->group(groupId) : std::nullopt;
    if (!group)
        co_return;
    self->m_removing = true;
    auto deleting = deleteBookmarkGroup(self, self->m_container, *group);
    co_await std::move(deleting);
    if (self)
        self->m_removing = false;
}

void BookmarkGroupManagementPage::save()
{
    spawn(runSave(QPointer<BookmarkGroupManagementPage>(this)), kTag);
}

QCoro::Task<> BookmarkGroupManagementPage::runSave(QPointer<BookmarkGroupManagementPage> self)
{
    // An unchanged order sends no command and leaves the page open.
    if (!self || !self->m_draft || !self->m_draft->dirty())
        co_return;
    // The identity is noted before the wait and compared afterwards, so that a save begun under
    // one session does not close the page under another.
    const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
    auto saving = self->m_container.read(bookmarkGroupControllerProvider.notifier())
                      .reorder(self->m_draft->current());
    const bool saved = co_await std::move(saving);
    // After a failed save the page stays open with its draft, so the user can try again.
    if (!self || !saved || !(self->m_container.read(sessionIdentityProvider) == identity))
        co_return;
    self->m_allowPop = true;
    self->leaveNow();
}

void BookmarkGroupManagementPage::leave()
{
    spawn(runLeave(QPointer<BookmarkGroupManagementPage>(this)), kTag);
}

// The common way out for the app bar, the frame's back action and the router's guard. It asks only
// when something could be lost; otherwise it leaves at once.
QCoro::Task<> BookmarkGroupManagementPage::runLeave(QPointer<BookmarkGroupManagementPage> self)
{
    // Further back presses while the question is open do not open a second one.
    if (!self || self->m_leaving)
        co_return;
    // A command still in flight is a reason to ask even when the draft is unchanged, and the
    // dialog is told about it.
    const bool sent = self->m_container.read(bookmarkGroupControllerProvider).pending.has_value();
    if ((self->m_draft && self->m_draft->dirty()) || sent) {
        self->m_leaving = true;
        auto asking = confirmDiscardBookmarkDraft(self, sent, QStringLiteral("排序"));
        const bool leaving = co_await std::move(asking);
        if (!self)
            co_return;
        // Cleared whatever the answer, so that after a refusal the next back press can ask again.
        self->m_leaving = false;
        if (!leaving)
            co_return;
    }
    self->m_allowPop = true;
    self->leaveNow();
}

// Navigates without asking anything. Callers set m_allowPop first; otherwise guardLeave() would
// refuse and send the request back to leave().
void BookmarkGroupManagementPage::leaveNow()
{
    spawn(leaveBookmarkPage(this, AppRoutes::bookmarkGroups), kTag);
}

} // namespace orvat
